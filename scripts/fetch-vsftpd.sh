#!/usr/bin/env bash
# Unpacks the vsftpd package into build/vsftpd for the tests, which start it as
# an ordinary process on 127.0.0.1. Nothing is installed: no package, no
# service. The libraries it links (libwrap0 libcap2 libpam0g libssl3) come
# with the test dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."

dest=build/vsftpd
[ -x "$dest/usr/sbin/vsftpd" ] && exit 0

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
download() { ( cd "$tmp" && apt-get download -q vsftpd >/dev/null 2>&1 ); }
if ! download; then
  # Perhaps the package lists are missing (a fresh container): read them once.
  sudo=""
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then sudo="sudo"; fi
  if [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; then $sudo apt-get update -qq >/dev/null 2>&1 || true; fi
  download || {
    echo "fetch-vsftpd: 'apt-get download vsftpd' failed: no network, or no package lists ('apt-get update')." >&2
    exit 1
  }
fi
rm -rf "$dest"
mkdir -p "$dest"
dpkg-deb -x "$tmp"/vsftpd_*.deb "$dest"
echo "vsftpd unpacked into $dest"
