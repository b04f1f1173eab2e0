#!/usr/bin/env bash
# Sets up the machine, builds the launcher and runs every test suite through CTest
# (unit and integration tests, the page's browser tests, end-to-end tests of the window).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
ctest --preset release
