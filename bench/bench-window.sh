#!/usr/bin/env bash
# Compares the launcher window with a bare WebKitGTK window under Xvfb:
#   bash bench/bench-window.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset release --target quorvin-launcher bench_bare_window >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/python3 bench/bench_window.py build/release "${1:-5}"
