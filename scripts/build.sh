#!/usr/bin/env bash
# Configures and builds into build/ (or build/asan with --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTARO_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build/asan
  args=(-DCMAKE_BUILD_TYPE=Debug -DVESTARO_SANITIZE=ON -DVESTARO_WERROR=ON)
fi

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
