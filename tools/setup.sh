#!/usr/bin/env bash
# Installs everything the launcher needs to build, run and be tested on Debian 12.
# Safe to run again: packages already present are not fetched twice.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

mapfile -t packages < <(grep -v '^\s*#' tools/apt-packages.txt | sed '/^\s*$/d')
# The page's browser tests need Node.js and npm: Debian's, unless the machine has its own.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page asks for Windows font families. This file gives fontconfig the stand-ins that
# apt-packages.txt installs, for every program on the machine: the launcher's window and the
# page tests' Chromium draw the same faces.
fonts_conf=tools/fontconfig/35-quorvin-launcher-fonts.conf
if ! cmp -s "$fonts_conf" "/etc/fonts/conf.d/${fonts_conf##*/}"; then
  "${sudo_cmd[@]}" install -m 644 "$fonts_conf" /etc/fonts/conf.d/
fi

if [ -f tests/page/package.json ]; then
  (cd tests/page && { [ -f package-lock.json ] && npm ci --no-audit --no-fund || npm install --no-audit --no-fund; })
fi
