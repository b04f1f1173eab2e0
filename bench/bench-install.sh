#!/usr/bin/env bash
# The install path against the best tools, run by hand (never part of the test run):
#  - extraction: `quorvin-launcher --self-test-install` against `7zz x` and `bsdtar -xf` on a
#    generated game-like client, one archive per method, every output checked against a
#    checksum listing of the source;
#  - download: download_with_progress against `curl -o` from nginx on 127.0.0.1.
# Prints a table of medians, min/max, ratios and peak memory.
#
#   bash bench/bench-install.sh [--size-mb N] [--runs N] [--dir FOLDER] [--methods a,b,...]
#
# Defaults: 1200 MB, 5 runs, /tmp/quorvin-bench-install, every method (store, deflate,
# deflate-zip, deflate64, xz, lzma, bzip2, ppmd). The corpus and archives are kept in the
# folder and made again only when the size changes.
set -euo pipefail
cd "$(dirname "$0")/.."

# The tools compared against; only this benchmark needs nginx-light, zip, curl and time.
packages=(7zip nginx-light libarchive-tools zip curl time)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

bash tools/build.sh >/dev/null
exec python3 bench/bench_install.py --launcher build/release/quorvin-launcher \
  --download-bench build/release/bench/quorvin_download_bench "$@"
