#!/usr/bin/env bash
# check_package.sh BUILD_DIR VERSION APP_ID
# Packs BUILD_DIR with cpack into a temporary folder, unpacks the .deb and checks
# what a user's desktop will rely on: the package fields, every program in
# usr/bin answering --version, the desktop entry, the AppStream metainfo and
# the icon files the entry names.
set -euo pipefail
build="$1" version="$2" appid="$3"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fail "cpack could not build the package"
fi
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb="${debs[0]}"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vestaro ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project is $version"
[ "$(field Section)" = net ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "Vestaro developers" ] || fail "Maintainer: $(field Maintainer)"
depends="$(field Depends)"
# libqt6widgets6 can only come from dpkg-shlibdeps; the others are named by hand.
for dep in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "Depends lacks $dep: $depends"
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root"

# Every program runs from the unpacked tree and reports the project's version,
# without a display.
programs=("$root"/usr/bin/*)
[ -x "${programs[0]}" ] || fail "no programs in usr/bin"
for program in "${programs[@]}"; do
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)" || fail "$(basename "$program") --version failed"
  [[ "$(head -n1 <<<"$out")" == *" $version" ]] || fail "$(basename "$program") --version said: $out"
done

desktop="$root/usr/share/applications/$appid.desktop"
[ -f "$desktop" ] || fail "no desktop entry $appid.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
entry() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
exec_program="$(entry Exec | cut -d' ' -f1)"
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec names $exec_program, not in usr/bin"

icon="$(entry Icon)"
[ -n "$icon" ] || fail "the desktop entry names no icon"
hicolor="$root/usr/share/icons/hicolor"
[ -s "$hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
grep -q '<svg' "$hicolor/scalable/apps/$icon.svg" || fail "$icon.svg is not an SVG file"
for size in 48 256; do
  png="$hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "no ${size}px icon $icon.png"
  file -b "$png" | grep -q "PNG image data, $size x $size" || fail "$png: $(file -b "$png")"
done

metainfo="$root/usr/share/metainfo/$appid.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo $appid.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree check also finds the desktop entry the metainfo launches.
appstreamcli validate-tree --no-net "$root" >/dev/null || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"

[ -s "$root/usr/share/doc/vestaro/copyright" ] || fail "no copyright file"
echo "package $(basename "$deb") checked"
