#!/usr/bin/env bash
# Installs everything, builds the test build and runs every test: C++ units, then the
# server contract, page and desktop suites (Node's test runner).
set -euo pipefail
cd "$(dirname "$0")/.."

bash .ci/install-deps
npm ci --no-audit --no-fund

export KORVANE_BUILD_DIR="$PWD/build-test"
cmake -S . -B "$KORVANE_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_BUILD_TESTS=ON -DKORVANE_TEST_AUTOMATION=ON
cmake --build "$KORVANE_BUILD_DIR"

ctest --test-dir "$KORVANE_BUILD_DIR" --output-on-failure

# One file at a time: the machine has two cores and the desktop suites drive real windows.
node --test --test-reporter=tap --test-force-exit --test-concurrency=1 tests/
