#!/usr/bin/env bash
# Unpacks the servers the tests run from their Debian packages into the build
# folder: vsftpd into build/vsftpd, OpenSSH's sshd into build/sshd. The tests
# start them as ordinary processes on 127.0.0.1. Nothing is installed: no
# package, no service. The libraries they link come with the test
# dependencies (scripts/deps.sh --test).
set -euo pipefail
cd "$(dirname "$0")/.."

# package, folder, the file that shows it is unpacked
servers=(
  "vsftpd build/vsftpd usr/sbin/vsftpd"
  "openssh-server build/sshd usr/sbin/sshd"
)

updated=""
download() { ( cd "$2" && apt-get download -q "$1" >/dev/null 2>&1 ); }
for server in "${servers[@]}"; do
  read -r package dest binary <<<"$server"
  [ -x "$dest/$binary" ] && continue
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  if ! download "$package" "$tmp"; then
    # Perhaps the package lists are missing (a fresh container): read them once.
    if [ -z "$updated" ]; then
      updated=yes
      sudo=""
      if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then sudo="sudo"; fi
      if [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; then $sudo apt-get update -qq >/dev/null 2>&1 || true; fi
    fi
    download "$package" "$tmp" || {
      echo "fetch-test-servers: 'apt-get download $package' failed: no network, or no package lists ('apt-get update')." >&2
      exit 1
    }
  fi
  rm -rf "$dest"
  mkdir -p "$dest"
  dpkg-deb -x "$tmp"/"${package}"_*.deb "$dest"
  rm -rf "$tmp"
  echo "$package unpacked into $dest"
done
