# Installation (freedesktop layout under any prefix; DESTDIR is honoured by
# cmake --install) and the Debian package built from the same rules.
#
#   cmake --install build --prefix ~/.local
#   cpack --config build/CPackConfig.cmake      # orvane_1.9_<arch>.deb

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

# Manual pages, compressed as Debian keeps them (gzip -n: no time stamp, so the
# package is the same from build to build).
set(manpages)
foreach(page orvane.1 orvane-cli.1)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/docs/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}
    VERBATIM)
  list(APPEND manpages ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(orvane_manpages ALL DEPENDS ${manpages})
install(FILES ${manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/screenshot.png
              ${PROJECT_SOURCE_DIR}/docs/signal-view.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane)
# The example presets in their text form, where Debian keeps a package's examples.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane/examples
        FILES_MATCHING PATTERN "*.toml")

# The Debian package. The shared libraries it needs are found by
# dpkg-shlibdeps; the German texts of Qt's own dialogs are a package of their own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Velstra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
include(CPack)
