# The Debian package: `cpack -G DEB` in a build with the desktop program (scripts/package.sh
# makes one with the installed folders compiled in and checks it). Library dependencies are
# found by dpkg-shlibdeps from the binaries; what the program needs at run time beyond its
# libraries is listed here.
if(NOT PLOTVANE_GUI)
  return()
endif()
include(GNUInstallDirs)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plotvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Plotvane")
set(CPACK_PACKAGE_CONTACT "Plotvane developers <plotvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "turns 2-D drawings into motion programs for a motion controller")
# The long description: CPack puts the summary above it and indents every line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Plotvane imports DXF, HPGL/PLT, Adobe Illustrator and SVG drawings, orders
their paths and writes them as a Basic program, Bin float arrays or a CSV
table, downloads them to the controller over Ethernet and simulates the path.
The package holds the desktop program, the command-line tool plotvane-cli,
the controller simulator ctrlsim and, when built, the Nodrix service tool.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's X11 platform plugin and SVG icon support are plugins (no link-time dependency), the
# Chinese captions need a CJK font, and the help pages open with xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, fonts-wqy-zenhei | fonts-noto-cjk, xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
