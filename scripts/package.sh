#!/usr/bin/env bash
# scripts/package.sh: installs what is missing (deps.sh --package), makes a
# release build in build/package and packs it into a Debian package there
# (vestaro_VERSION_ARCH.deb), whose Depends name the libraries it links.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --package
# Without file cpack fails after the whole build; without dpkg-shlibdeps it makes
# a package that names none of the libraries the program needs. Stop before building.
for need in dpkg-shlibdeps:dpkg-dev file:file; do
  command -v "${need%%:*}" >/dev/null || {
    echo "scripts/package.sh: ${need%%:*} is missing (Debian package ${need#*:}); install it as root:" \
      "apt-get install --no-install-recommends ${need#*:}" >&2
    exit 1
  }
done

dir=build/package
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
rm -f "$dir"/vestaro_*.deb
if ! (cd "$dir" && cpack -G DEB >cpack.log 2>&1); then
  cat "$dir/cpack.log" >&2
  echo "scripts/package.sh: cpack failed" >&2
  exit 1
fi
debs=("$dir"/vestaro_*.deb)
deb="${debs[0]}"
[ ${#debs[@]} -eq 1 ] && [ -f "$deb" ] || { echo "scripts/package.sh: cpack made no vestaro_*.deb in $dir" >&2; exit 1; }

# A package that installs but cannot start is no success.
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6widgets6 libqscintilla2-qt6 libsodium; do
  [[ ", $depends" == *", $lib"* ]] || {
    echo "scripts/package.sh: $deb does not depend on $lib (Depends: $depends); see $dir/cpack.log" >&2
    rm -f "$deb"
    exit 1
  }
done
echo "$deb"
