#!/usr/bin/python3
"""Window benchmark: start to first page command, and peak memory of the UI process and of all
processes (UI, web and network), for the launcher and for a bare WebKitGTK window that loads
from a custom scheme either a blank page or the launcher's own page files (the shell's cost
alone). Run under an X server (bench-window.sh starts Xvfb).

    bench_window.py <build folder> [runs]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_once(command, extra_env, settle):
    home = tempfile.mkdtemp(prefix="quorvin-bench-")
    env = dict(os.environ, QUORVIN_BENCH_REPORT="1", HOME=home,
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), GSETTINGS_BACKEND="memory",
               NO_AT_BRIDGE="1", **extra_env)
    ready = threading.Event()
    marks = []
    start = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)

    def read_errors():
        for line in process.stderr:
            if line.startswith("quorvin-bench first-command "):
                marks.append(int(line.split()[2]))
                ready.set()

    threading.Thread(target=read_errors, daemon=True).start()
    try:
        if not ready.wait(60):
            raise RuntimeError(f"{command[0]} sent no command within 60 s")
        time.sleep(settle)
        pids = descendants(process.pid)
        return ((marks[0] - start) / 1e6, peak_kib(process.pid) / 1024,
                sum(peak_kib(pid) for pid in pids) / 1024)
    finally:
        for pid in reversed(descendants(process.pid)):
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        process.wait(timeout=30)
        shutil.rmtree(home, ignore_errors=True)


def measure(command, extra_env, runs, settle):
    results = [run_once(command, extra_env, settle) for _ in range(runs)]
    return [statistics.median(column) for column in zip(*results)]


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    settle = 3.0
    frontend = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "frontend")
    bare = os.path.join(build, "bench", "bench_bare_window")
    targets = [("launcher", [os.path.join(build, "quorvin-launcher")]),
               ("bare, blank", [bare]),
               ("bare, page", [bare, os.path.abspath(frontend)])]
    print(f"median of {runs} runs; memory is peak resident size (VmHWM) {settle:.0f} s after the "
          "first command")
    for label, extra_env in (("hardware acceleration as configured", {}),
                             ("hardware acceleration off", {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"})):
        print(f"\n{label}:")
        print(f"  {'':12} {'first command':>14} {'UI process':>11} {'all processes':>14}")
        figures = {}
        for name, command in targets:
            figures[name] = measure(command, extra_env, runs, settle)
            ready, ui, total = figures[name]
            print(f"  {name:12} {ready:11.0f} ms {ui:8.0f} MB {total:11.0f} MB")
        for baseline in ("bare, blank", "bare, page"):
            ratios = [a / b for a, b in zip(figures["launcher"], figures[baseline])]
            print(f"  {'/ ' + baseline:12} {ratios[0]:13.2f}x {ratios[1]:10.2f}x {ratios[2]:13.2f}x")


if __name__ == "__main__":
    main()
