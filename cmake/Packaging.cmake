# SPDX-FileCopyrightText: Vestaro developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The Debian package, made by `cpack -G DEB` in a build folder (scripts/package.sh
# builds and packs in one go). It holds whatever the install rules install.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vestaro)
set(CPACK_PACKAGE_VENDOR "Vestaro developers")
set(CPACK_PACKAGE_CONTACT "Vestaro developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration editor for Asterisk telephone exchanges")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Vestaro edits the configuration of an Asterisk exchange instead of editing\n"
    "its files by hand: the SIP numbers of sip.conf (list, context changes, new\n"
    "numbers from templates, deletion, mass context switch, check and repair,\n"
    "search and export), the dialplan extensions.conf in a highlighting editor,\n"
    "both files locally or on the exchange over FTP, and a console for the\n"
    "Asterisk Manager Interface. The shell tool vestaro-cli does the same number\n"
    "operations from scripts, with a preview of each change as a diff. Its texts\n"
    "are in Russian.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vestaro developers")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps on the installed programs. What it cannot
# see: the platform plugin that opens windows, Qt's Russian texts (dialogs,
# context menus) and a font with Cyrillic letters.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")

include(CPack)
