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
( cd "$tmp" && apt-get download -q vsftpd >/dev/null 2>&1 ) || {
  echo "fetch-vsftpd: 'apt-get download vsftpd' failed (no network or no package lists?); try 'apt-get update' first." >&2
  exit 1
}
rm -rf "$dest"
mkdir -p "$dest"
dpkg-deb -x "$tmp"/vsftpd_*.deb "$dest"
echo "vsftpd unpacked into $dest"
