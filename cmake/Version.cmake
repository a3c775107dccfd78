# SPDX-License-Identifier: GPL-3.0-or-later
# The program's version is the one given to project(). It reaches the code
# through a generated header, orvane_version.h (orvane::kVersion), the manual
# pages, the help and the AppStream metadata through configure_file, the
# package through CPack, and the shell tests as an argument.
#
# The header depends on nothing, so every folder may include it: its folder is
# on every target's include path.
configure_file(${CMAKE_CURRENT_LIST_DIR}/orvane_version.h.in
               ${PROJECT_BINARY_DIR}/generated/orvane_version.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)

# The Debian revision of the package: counts packages of one program version.
# Its newest entry in packaging/debian/changelog is for this version and revision.
set(ORVANE_DEBIAN_REVISION 1)
