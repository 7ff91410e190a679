# A Debian package of what `cmake --install` installs: configure with -DCMAKE_INSTALL_PREFIX=/usr, build,
# then `cpack -G DEB` in the build directory gives dralvo_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME dralvo)
set(CPACK_PACKAGE_VENDOR "The Dralvo developers")
set(CPACK_PACKAGE_CONTACT "The Dralvo developers <maintainers@dralvo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sort a directory of photos by hand")
set(CPACK_PACKAGE_DESCRIPTION
    "Dralvo steps through the images of a directory with a preview and their size.\n"
    "For each photo the user decides: delete it with one key, or send it into one\n"
    "of four target folders with one click, copied or moved. A name clash in the\n"
    "target shows both images side by side. JPEG, GIF, BMP, PCX, PNG and TIFF\n"
    "files are read.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://dralvo.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME_DEFAULT OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links are found by dpkg-shlibdeps; the fonts stand in for the window's
# Windows fonts and xdg-open shows the help page.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
