#!/usr/bin/env bash
# scripts/package.sh: installs what is missing, makes a release build in
# build/package and packs it into a Debian package there (vestaro_VERSION_ARCH.deb).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
dir=build/package
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/vestaro_*.deb
