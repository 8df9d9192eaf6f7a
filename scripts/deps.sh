#!/usr/bin/env bash
# scripts/deps.sh [--test|--package|--fuzz]: installs the Debian packages that
# are missing. Without an option: what building and running the program needs
# (./run). With --test: also what only the tests need (./test); with --package:
# also what making the Debian package needs (scripts/package.sh); with --fuzz:
# also the compiler of the fuzz targets (scripts/fuzz.sh). No package here
# starts a service: the tests run their FTP and SFTP servers themselves, on 127.0.0.1.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqscintilla2-qt6-dev qt6-translations-l10n
  # the icon files are drawn at build time, the scalable one with QSvgGenerator
  qt6-svg-dev
  # template passwords are kept encrypted with a per-user key
  libsodium-dev
  # the change history: a git repository per exchange; SHA-1 and zlib for
  # the history's own writer of large file versions
  libgit2-dev libssl-dev zlib1g-dev
  # SFTP
  libssh-dev
  # readable Cyrillic text when no desktop fonts are installed
  fonts-dejavu-core
)
case "${1:-}" in
--test)
  packages+=(
    # FTP server of the tests, in Python, with its TLS handler
    python3 python3-pyftpdlib python3-openssl
    # the tests' SFTP server, and the certificates and keys the tests make
    python3-paramiko python3-cryptography
    # the libraries vsftpd and sshd link: the tests unpack them into the build
    # folder and start them there, never as system services
    libwrap0 libcap2 libpam0g libssl3
    libaudit1 libcom-err2 libcrypt1 libgssapi-krb5-2 libkrb5-3 libselinux1 libsystemd0 zlib1g
    # the package test: cpack's DEB generator with dpkg-shlibdeps, and the validators
    dpkg-dev file desktop-file-utils appstream
  )
  ;;
--fuzz)
  # clang with libFuzzer and the sanitizer runtimes
  packages+=(clang libclang-rt-dev)
  ;;
--package)
  packages+=(
    # cpack's DEB generator: dpkg-shlibdeps names the libraries the package
    # depends on, file finds the programs among its files; the package test's
    # validators too
    dpkg-dev file desktop-file-utils appstream
  )
  ;;
"") ;;
*) echo "scripts/deps.sh: unknown option $1" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

# What to type as root, exactly: a fresh system may have no package lists yet.
as_root_lines() {
  echo "Install them as root:"
  echo "  apt-get update"
  echo "  apt-get install --no-install-recommends ${missing[*]}"
}

if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  # sudo resets the environment; the setting goes through as an argument.
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  { echo "Missing packages: ${missing[*]}"; as_root_lines; } >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
if ! { "${as_root[@]}" apt-get update -qq && "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
  echo "scripts/deps.sh: installing failed (see above)." >&2
  [ "$(id -u)" -eq 0 ] || as_root_lines >&2
  exit 1
fi
