"""The install benchmark's work; bench/bench-install.sh installs the tools, builds and runs it."""

import argparse
import hashlib
import os
import random
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

# Method label -> how its archive is made: (tool, 7-Zip method name).
METHODS = {
    "store": ("7zz", "Copy"),
    "deflate": ("7zz", "Deflate"),
    "deflate-zip": ("zip", None),
    "deflate64": ("7zz", "Deflate64"),
    "xz": ("7zz", "XZ"),
    "lzma": ("7zz", "LZMA"),
    "bzip2": ("7zz", "BZip2"),
    "ppmd": ("7zz", "PPMd"),
}
TOP = "QuorvinClient"


def log(text):
    print(text, file=sys.stderr, flush=True)


def make_corpus(root, size_mb, seed=20261217):
    """A game-like client: text (configs, scripts, logs), binaries that compress in part,
    incompressible packs (textures, audio), in a tree of a few thousand files."""
    rng = random.Random(seed)
    words = [bytes("".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10))), "ascii")
             for _ in range(5000)]
    text_pool = b" ".join(rng.choice(words) + (b"\n" if rng.random() < 0.08 else b"") for _ in range(600000))
    # Binaries: records of small integers and short strings, with random bytes between.
    records = bytearray()
    while len(records) < 4_000_000:
        records += rng.randint(0, 400).to_bytes(4, "little") + rng.choice(words)[:8].ljust(8, b"\0")
        records += rng.randbytes(rng.choice((0, 0, 0, 4, 12)))
    binary_pool = bytes(records)
    total = size_mb * 1024 * 1024
    written = 0
    index = 0
    folders = ["data", "zones", "sound", "textures", "ui", "scripts", "maps", "figures"]

    def put(path, content):
        nonlocal written
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        written += len(content)

    def slice_of(pool, size):
        start = rng.randrange(max(1, len(pool) - size))
        piece = pool[start:start + size]
        while len(piece) < size:
            piece += pool[:size - len(piece)]
        return piece

    put(os.path.join(root, "connect.exe"), slice_of(binary_pool, 2_400_000))
    put(os.path.join(root, "game1127.dll"), slice_of(binary_pool, 3_100_000))
    while written < total:
        kind = rng.random()
        folder = os.path.join(root, rng.choice(folders), "sub%02d" % rng.randrange(24))
        if kind < 0.45:  # text: small to medium
            size = min(int(rng.lognormvariate(9.5, 1.4)), 4_000_000)
            put(os.path.join(folder, "text%05d.txt" % index), slice_of(text_pool, size))
        elif kind < 0.80:  # binaries
            size = min(int(rng.lognormvariate(11.0, 1.5)), 12_000_000)
            put(os.path.join(folder, "bin%05d.dat" % index), slice_of(binary_pool, size))
        else:  # packs: large and incompressible
            size = min(int(rng.lognormvariate(13.0, 1.2)), 40_000_000)
            put(os.path.join(folder, "pack%05d.mpk" % index), rng.randbytes(size))
        index += 1
    return index + 2


def checksum_listing(root):
    """{relative path: md5} of every file below root."""
    listing = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            digest = hashlib.md5()
            with open(path, "rb") as f:
                while chunk := f.read(1 << 20):
                    digest.update(chunk)
            listing[os.path.relpath(path, root)] = digest.hexdigest()
    return listing


def write_listing(path, listing):
    with open(path, "w") as f:
        for name in sorted(listing):
            f.write(f"{listing[name]}  {name}\n")


def read_listing(path):
    listing = {}
    with open(path) as f:
        for line in f:
            digest, name = line.rstrip("\n").split("  ", 1)
            listing[name] = digest
    return listing


def make_archive(method, corpus, archive):
    tool, name = METHODS[method]
    partial = archive + ".part"
    if os.path.exists(partial):
        os.remove(partial)
    if tool == "zip":
        subprocess.run(["zip", "-r", "-q", partial, TOP], cwd=corpus, check=True)
    else:
        subprocess.run(["7zz", "a", "-tzip", f"-mm={name}", "-mmt=4", "-bd", "-bso0", "-bsp0", partial, TOP],
                       cwd=corpus, check=True)
    os.rename(partial, archive)


def timed(args):
    """Runs a program; its wall time (s), peak memory (MB), minor page faults and its first
    line of output. GNU time measures the memory: a child forked from this Python process
    would report the interpreter's own size as its peak."""
    with tempfile.NamedTemporaryFile("r", prefix="bench-usage-") as usage:
        start = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-f", "%M %R", "-o", usage.name, *args],
                                 stdout=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if process.returncode != 0:
            sys.exit(f"failed: {' '.join(args)}")
        peak_kb, minor_faults = (int(field) for field in usage.read().split()[-2:])
    output = process.stdout.decode(errors="replace")
    return elapsed, peak_kb / 1024, minor_faults, (output.splitlines() or [""])[0]


def extract_command(tool, launcher, archive, out):
    if tool == "ours":
        return [launcher, "--self-test-install", archive, out], out
    if tool == "7zz":
        return ["7zz", "x", "-y", "-bd", "-bso0", "-bsp0", f"-o{out}", archive], os.path.join(out, TOP)
    return ["bsdtar", "-xf", archive, "-C", out], os.path.join(out, TOP)


def check_output(folder, expected, label):
    got = checksum_listing(folder)
    if got != expected:
        missing = sorted(set(expected) - set(got))[:3]
        wrong = sorted(n for n in expected if n in got and got[n] != expected[n])[:3]
        sys.exit(f"{label}: output differs from the source (missing {missing}, wrong {wrong}, "
                 f"{len(got)} files against {len(expected)})")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(work, root):
    """nginx serving `root` on 127.0.0.1; returns (process, port)."""
    prefix = os.path.join(work, "nginx")
    os.makedirs(os.path.join(prefix, "logs"), exist_ok=True)
    port = free_port()
    config = os.path.join(prefix, "nginx.conf")
    with open(config, "w") as f:
        f.write(f"""
worker_processes 1;
pid {prefix}/nginx.pid;
error_log {prefix}/logs/error.log;
events {{ worker_connections 64; }}
http {{
  access_log off;
  sendfile on;
  client_body_temp_path {prefix}/tmp;
  proxy_temp_path {prefix}/tmp;
  fastcgi_temp_path {prefix}/tmp;
  uwsgi_temp_path {prefix}/tmp;
  scgi_temp_path {prefix}/tmp;
  types {{ application/zip zip; }}
  server {{
    listen 127.0.0.1:{port};
    root {root};
  }}
}}
""")
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    process = subprocess.Popen([nginx, "-p", prefix, "-c", config, "-g", "daemon off;"])
    for _ in range(100):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return process, port
        except OSError:
            time.sleep(0.05)
    process.send_signal(signal.SIGTERM)
    sys.exit("nginx did not start")


def summary(times):
    return statistics.median(times), min(times), max(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--download-bench", required=True)
    parser.add_argument("--size-mb", type=int, default=1200)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default="/tmp/quorvin-bench-install")
    parser.add_argument("--methods", default=",".join(METHODS))
    parser.add_argument("--no-download", action="store_true")
    args = parser.parse_args()
    load_before = os.getloadavg()[0]
    methods = [m for m in args.methods.split(",") if m]
    for m in methods:
        if m not in METHODS:
            sys.exit(f"unknown method {m}; known: {', '.join(METHODS)}")
    launcher = os.path.abspath(args.launcher)
    download_bench = os.path.abspath(args.download_bench)
    work = os.path.abspath(args.dir)
    os.makedirs(work, exist_ok=True)

    corpus = os.path.join(work, "corpus")
    listing_path = os.path.join(work, "corpus.md5")
    stamp = os.path.join(work, "corpus.size")
    if not (os.path.exists(stamp) and open(stamp).read() == str(args.size_mb) and os.path.exists(listing_path)):
        log(f"making a client of about {args.size_mb} MB in {corpus} ...")
        for old in os.listdir(work):
            path = os.path.join(work, old)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        files = make_corpus(os.path.join(corpus, TOP), args.size_mb)
        write_listing(listing_path, checksum_listing(os.path.join(corpus, TOP)))
        with open(stamp, "w") as f:
            f.write(str(args.size_mb))
        log(f"{files} files")
    expected = read_listing(listing_path)
    entries = len(expected)

    rows = []
    out = os.path.join(work, "out")
    for method in methods:
        archive = os.path.join(work, f"client-{method}.zip")
        if not os.path.exists(archive):
            log(f"making {archive} ...")
            make_archive(method, corpus, archive)
        # libarchive has no Deflate64 decoder.
        tools = ["ours", "7zz"] if method == "deflate64" else ["ours", "7zz", "bsdtar"]
        results = {tool: [] for tool in ("ours", "7zz", "bsdtar")}
        for run in range(args.runs):
            order = tools[run % len(tools):] + tools[:run % len(tools)]  # rotating order
            for tool in order:
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                os.sync()
                command, result_folder = extract_command(tool, launcher, archive, out)
                results[tool].append(timed(command))
                check_output(result_folder, expected, f"{method}/{tool}")
            log(f"{method} run {run + 1}: " + ", ".join(f"{t} {results[t][-1][0]:.2f} s" for t in order))
        shutil.rmtree(out, ignore_errors=True)
        rows.append((method, os.path.getsize(archive), results))

    download = None
    if not args.no_download:
        served = os.path.join(work, f"client-{methods[0]}.zip")
        size = os.path.getsize(served)
        nginx, port = start_nginx(work, work)
        try:
            url = f"http://127.0.0.1:{port}/{os.path.basename(served)}"
            target = os.path.join(work, "downloaded.zip")
            results = {"ours": [], "curl": []}
            for run in range(args.runs):
                order = ["ours", "curl"] if run % 2 == 0 else ["curl", "ours"]
                for tool in order:
                    if os.path.exists(target):
                        os.remove(target)
                    os.sync()
                    command = ([download_bench, url, target] if tool == "ours"
                               else ["curl", "-s", "-f", "-o", target, url])
                    results[tool].append(timed(command))
                    if os.path.getsize(target) != size:
                        sys.exit(f"download by {tool} incomplete")
                log(f"download run {run + 1}: " + ", ".join(f"{t} {results[t][-1][0]:.2f} s" for t in results)
                    + f" ({results['ours'][-1][3]})")
            os.remove(target)
            download = (size, results)
        finally:
            nginx.send_signal(signal.SIGTERM)
            nginx.wait(timeout=10)

    print(f"\nclient: {entries} files, {sum(os.path.getsize(os.path.join(corpus, TOP, n)) for n in expected) / 1e6:.0f} MB;"
          f" {args.runs} runs each, interleaved; load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after")
    print()
    # The fastest runs' ratio beside the medians': on a machine whose speed wanders from run to
    # run, one slow run of a tool moves a median of few runs, hardly ever the fastest.
    print("| method | archive MB | ours s (min-max) | 7zz x s (min-max) | bsdtar s (min-max) | ours/7zz | ours/7zz fastest "
          "| ours/bsdtar | peak RSS MB ours / 7zz / bsdtar | page faults per entry ours / 7zz |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for method, archive_size, results in rows:
        cells = []
        medians = {}
        fastest = {}
        for tool in ("ours", "7zz", "bsdtar"):
            if not results[tool]:
                cells.append("cannot")
                continue
            median, low, high = summary([r[0] for r in results[tool]])
            medians[tool] = median
            fastest[tool] = low
            cells.append(f"{median:.2f} ({low:.2f}-{high:.2f})")
        rss = " / ".join(f"{max(r[1] for r in results[t]):.0f}" if results[t] else "-"
                         for t in ("ours", "7zz", "bsdtar"))
        faults = " / ".join(f"{statistics.median(r[2] for r in results[t]) / entries:.1f}" for t in ("ours", "7zz"))
        versus_bsdtar = f"{medians['ours'] / medians['bsdtar']:.2f}" if "bsdtar" in medians else "-"
        print(f"| {method} | {archive_size / 1e6:.0f} | {' | '.join(cells)} | {medians['ours'] / medians['7zz']:.2f} "
              f"| {fastest['ours'] / fastest['7zz']:.2f} | {versus_bsdtar} | {rss} | {faults} |")
    if download:
        size, results = download
        ours = summary([r[0] for r in results["ours"]])
        curl = summary([r[0] for r in results["curl"]])
        print()
        print("| download from nginx on 127.0.0.1 | MB | ours s (min-max) | curl -o s (min-max) | ours/curl | ours/curl fastest "
              "| peak RSS MB ours / curl | ours |")
        print("|---|---|---|---|---|---|---|---|")
        print(f"| {os.path.basename(served)} | {size / 1e6:.0f} | {ours[0]:.2f} ({ours[1]:.2f}-{ours[2]:.2f}) "
              f"| {curl[0]:.2f} ({curl[1]:.2f}-{curl[2]:.2f}) | {ours[0] / curl[0]:.2f} | {ours[1] / curl[1]:.2f} "
              f"| {max(r[1] for r in results['ours']):.0f} / {max(r[1] for r in results['curl']):.0f} "
              f"| {results['ours'][-1][3]} |")


if __name__ == "__main__":
    main()
