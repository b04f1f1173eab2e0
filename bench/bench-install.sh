#!/usr/bin/env bash
# Benchmarks of the client installation, run by hand:
#  - extraction: `quorvin-launcher --self-test-install` against `bsdtar -xf` on a synthetic
#    client of about SIZE_MB megabytes (thousands of files, compressible and not, one top
#    folder) zipped with deflate; median times, median ratio, our peak memory;
#  - download: download_with_progress against `curl -o` of the same archive on 127.0.0.1.
# Settings: BENCH_DIR (default /tmp/quorvin-bench), SIZE_MB (1024), RUNS (5).
set -euo pipefail
cd "$(dirname "$0")/.."
bench_dir=${BENCH_DIR:-/tmp/quorvin-bench}
size_mb=${SIZE_MB:-1024}
runs=${RUNS:-5}

bash tools/build.sh >/dev/null
launcher=$PWD/build/release/quorvin-launcher
download_bench=$PWD/build/release/bench/quorvin_download_bench
mkdir -p "$bench_dir"
archive=$bench_dir/client-${size_mb}mb.zip

if [ ! -f "$archive" ]; then
  echo "making a synthetic client of about $size_mb MB in $bench_dir/corpus ..."
  rm -rf "$bench_dir/corpus"
  python3 - "$bench_dir/corpus/QuorvinClient" "$size_mb" <<'PY'
import os, random, sys
root, total = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
random.seed(20240601)
words = [bytes(''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 10))), 'ascii') for _ in range(4000)]
text_pool = b' '.join(random.choice(words) for _ in range(400000))
os.makedirs(root, exist_ok=True)
with open(os.path.join(root, 'connect.exe'), 'wb') as f: f.write(os.urandom(2_000_000))
with open(os.path.join(root, 'game1127.dll'), 'wb') as f: f.write(os.urandom(3_000_000))
written, i = 5_000_000, 0
while written < total:
    size = min(int(random.lognormvariate(10.5, 1.6)), 8_000_000)
    folder = os.path.join(root, 'data%02d' % (i % 60), 'sub%d' % (i % 7))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'file%05d.bin' % i), 'wb') as f:
        if i % 2:
            f.write(os.urandom(size))
        else:
            start = random.randrange(len(text_pool) - size) if size < len(text_pool) else 0
            f.write((text_pool[start:start + size] * (size // len(text_pool) + 1))[:size])
    written += size
    i += 1
print('files:', i + 2)
PY
  (cd "$bench_dir/corpus" && 7zz a -tzip -mm=Deflate -mx=5 -bd -bso0 -bsp0 "$archive" QuorvinClient)
fi
echo "archive: $archive ($(du -m "$archive" | cut -f1) MB)"

python3 - "$archive" "$bench_dir" "$launcher" "$runs" <<'PY'
import os, shutil, statistics, subprocess, sys, time
archive, bench, launcher, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def timed(args):
    """Runs a program; returns its wall time in seconds and its peak memory in MB."""
    start = time.perf_counter()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{args[0]} failed")
    return elapsed, usage.ru_maxrss / 1024

rows = []
for run in range(1, runs + 1):
    for folder in ("out-bsdtar", "out-ours"):
        shutil.rmtree(os.path.join(bench, folder), ignore_errors=True)
    os.makedirs(os.path.join(bench, "out-bsdtar"))
    os.sync()
    bsdtar, _ = timed(["bsdtar", "-xf", archive, "-C", os.path.join(bench, "out-bsdtar")])
    os.sync()
    ours, peak = timed([launcher, "--self-test-install", archive, os.path.join(bench, "out-ours")])
    rows.append((bsdtar, ours, peak))
    print(f"run {run}: bsdtar {bsdtar:.3f} s, --self-test-install {ours:.3f} s, "
          f"ratio {ours / bsdtar:.3f}, peak memory {peak:.1f} MB", flush=True)
print(f"extraction: median bsdtar {statistics.median(r[0] for r in rows):.3f} s, "
      f"median ours {statistics.median(r[1] for r in rows):.3f} s, "
      f"median ratio {statistics.median(r[1] / r[0] for r in rows):.3f} (goal 1.15), "
      f"highest peak memory {max(r[2] for r in rows):.1f} MB (goal 64)")
PY
rm -rf "$bench_dir/out-bsdtar" "$bench_dir/out-ours"

"$download_bench" "$archive" "$bench_dir/download" "$runs"
rm -rf "$bench_dir/download"
