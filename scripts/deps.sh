#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqscintilla2-qt6-dev qt6-translations-l10n
  # the icon files are drawn at build time, the scalable one with QSvgGenerator
  qt6-svg-dev
  # template passwords are kept encrypted with a per-user key
  libsodium-dev
  # readable Cyrillic text when no desktop fonts are installed
  fonts-dejavu-core
  # FTP servers the tests start on 127.0.0.1
  python3 python3-pyftpdlib vsftpd
  # the package test: cpack's DEB generator with dpkg-shlibdeps, and the validators
  dpkg-dev file desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
