#!/usr/bin/env bash
# scripts/build.sh [--sanitize] [--app]: configures and builds into build/
# (or build/asan with --sanitize). --app builds only the program, without the
# tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTARO_WERROR=ON)
target=()
for arg in "$@"; do
  case "$arg" in
    --sanitize)
      dir=build/asan
      args=(-DCMAKE_BUILD_TYPE=Debug -DVESTARO_SANITIZE=ON -DVESTARO_WERROR=ON)
      ;;
    --app) target=(--target vestaro) ;;
    *) echo "scripts/build.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${target[@]}"
