# The Debian package, made by CPack from the install rules (`cpack -G DEB` in the release build;
# scripts/package.sh does it and checks the result). Why CPack and not debian/: docs/packaging.md.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for the 0c45:5004 RGB keyboard")
# The synopsis is the summary above; this is the long text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tavrix sets up the USB RGB gaming keyboard with vendor id 0c45 and product id\n"
  "5004: key assignments, macros, lighting effects and per-key colours, the\n"
  "report rate and the three on-board profiles, with backups to a file.\n"
  "It comes as a tray program (tavrix), a command-line tool (tavrixctl) and a\n"
  "virtual keyboard for trying both without the hardware (tavrix-vkbd). A udev\n"
  "rule gives the user at the seat access to the keyboard, so nothing runs as\n"
  "root.")
# CMake keeps a list in the variable; the control file wants one text.
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tavrix developers <tavrix@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tavrix_<version>_<arch>.deb
# Run-time libraries from what the programs and libUsbRelay.so are linked against. The window
# also needs a Qt platform plugin, and the postinst the udev tools; neither shows in a binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# In a Wayland session the window runs on XWayland (its X11 plugin is part of libqt6gui6, which
# shlibdeps finds): the keyboard grab, the media keys' pass-through and the tray menu at its icon
# need X. Qt's Wayland plugin is only the way in for a session without XWayland, where the
# window says what it cannot do.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, udev, xwayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
# libX11 and libXtst are loaded at run time to hand media keys on to the desktop while the
# assignment dialog holds the keyboard, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxtst6")
# Our own scripts: CPack's default postrm would run ldconfig for libUsbRelay.so, which lives in
# a private folder the linker cache never sees.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
                                       ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# What Debian wants in every package's doc folder: the copyright and a compressed changelog.
set(_tavrix_doc ${CMAKE_INSTALL_DATADIR}/doc/tavrix)
configure_file(debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nf -k ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(tavrix_debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
install(FILES debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz DESTINATION ${_tavrix_doc})

include(CPack)
