# SPDX-License-Identifier: GPL-3.0-or-later
# Installation (freedesktop layout under any prefix; DESTDIR is honoured by
# cmake --install) and the Debian package built from the same rules.
#
#   cmake --install build --prefix ~/.local
#   cpack --config build/CPackConfig.cmake      # orvane_<version>-<revision>_<arch>.deb

set(ORVANE_APP_ID org.velstra.Orvane)
set(ORVANE_SCREENSHOT_URL "https://velstra.example/orvane/screenshot.png"
    CACHE STRING "Where the published screenshot of the main window lies (AppStream metadata)")
set(ORVANE_PACKAGE_MAINTAINER "Orvane maintainers <orvane@velstra.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(desktop ${PROJECT_SOURCE_DIR}/resources/desktop)
set(icons ${PROJECT_SOURCE_DIR}/resources/icons)

install(FILES ${desktop}/${ORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/${ORVANE_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${ORVANE_APP_ID}.xml)
configure_file(${desktop}/${ORVANE_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${ORVANE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${ORVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${icons}/orvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ORVANE_APP_ID}.svg)
foreach(size ${ORVANE_ICON_SIZES})
  install(FILES ${icons}/orvane-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ORVANE_APP_ID}.png)
endforeach()

# Compressed as Debian keeps them (gzip -9n: no time stamp, so the package is
# the same from build to build): the manual pages, with the version filled in
# their headers, and the changelogs.
set(compressed_docs)
function(orvane_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND gzip -9n -c ${source} > ${target}
    DEPENDS ${source}
    VERBATIM)
  set(compressed_docs ${compressed_docs} ${target} PARENT_SCOPE)
endfunction()
set(manpages)
foreach(page orvane.1 orvane-cli.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  orvane_gzip(${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  list(APPEND manpages ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
orvane_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/changelog.gz)
orvane_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_target(orvane_compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES ${manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/screenshot.png
              ${PROJECT_SOURCE_DIR}/docs/signal-view.png ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane)
# The licence: its full text beside the program in an install into a prefix.
# The package names it in its copyright file instead (Debian keeps the GPL's
# text once, in /usr/share/common-licenses).
install(FILES ${PROJECT_SOURCE_DIR}/COPYING DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane
        COMPONENT licence)
# The example presets in their text form, where Debian keeps a package's examples.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane/examples
        FILES_MATCHING PATTERN "*.toml")

# The Debian package. The shared libraries it needs are found by
# dpkg-shlibdeps; the German texts of Qt's own dialogs are a package of their own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Velstra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORVANE_DEBIAN_REVISION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tone generator with up to 25 oscillators")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvane plays the mix of up to 25 oscillators (sine, square, triangle, white\n\
and pink noise; fixed or swept frequencies) live on a sound card, in a loop or\n\
once, saves one period as a WAVE file and keeps four memory presets in preset\n\
files. orvane-cli renders or plays the same without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins")
# A stripped install (the package, cmake --install --strip) drops the
# compilers' names and versions too, as Debian's packages do: strip keeps the
# .comment section. Runs after the programs are installed (install rules run
# in the order they are declared, and this file is included last).
install(CODE "set(objcopy \"${CMAKE_OBJCOPY}\")
  set(program_globs \"${CMAKE_INSTALL_BINDIR}/orvane*;${CMAKE_INSTALL_LIBEXECDIR}/orvane/*\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP AND objcopy)
    list(TRANSFORM program_globs PREPEND "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/")
    file(GLOB programs ${program_globs})
    foreach(program ${programs})
      execute_process(COMMAND ${objcopy} --remove-section=.comment ${program}
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
]])

# The package's own files: the machine-readable copyright file, the
# package's changelog and the lintian tags that do not apply to it. An install into a prefix leaves them out.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orvane
        COMPONENT debian EXCLUDE_FROM_ALL)
# One package of the components it holds: everything but the licence text.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
include(CPack)
