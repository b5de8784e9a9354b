#!/usr/bin/env bash
# Installs, builds and starts the demo service server and the workbench against it.
# Log in with the demo account: demo / demo123.
set -euo pipefail
cd "$(dirname "$0")/.."

bash .ci/install-deps

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF
cmake --build build-release
# A portable folder: the workbench finds its resources inside it and keeps config.json beside itself.
cmake --install build-release --prefix "$PWD/run/korvane"

app_dir="$PWD/run/korvane/bin"
if [ ! -f "$app_dir/config.json" ]; then
  printf '{\n  "host": "127.0.0.1",\n  "port": 8090,\n  "quick_list": [],\n  "scheme": "http"\n}' > "$app_dir/config.json"
fi

"$app_dir/korvane-demo-server" --host 127.0.0.1 --port 8090 --data "$PWD/run/demo-data" --simulate &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT

"$app_dir/korvane-workbench"
