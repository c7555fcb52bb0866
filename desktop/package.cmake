# `cmake --build build --target package`: a Debian package of what `cmake --install` puts under
# /usr, its dependencies found from the binaries' libraries (dpkg-shlibdeps), plus what the
# program loads at run time that no binary names: GIO's TLS module and a Secret Service.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gradeloom)
set(CPACK_PACKAGE_VENDOR "The Gradeloom developers")
set(CPACK_PACKAGE_CONTACT "The Gradeloom developers <bugs@gradeloom.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Split the grading of Canvas courses among the teaching staff")
set(CPACK_PACKAGE_DESCRIPTION
    "Gradeloom helps the instructors and teaching assistants of courses on a Canvas LMS server \
divide the grading among themselves: who grades which students, groups and assignments, and \
each grader's queue of submitted work still to grade.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://gradeloom.org")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries, found beside it, are not other packages' to provide.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "${GRADELOOM_BUNDLE_DIR}/lib")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "glib-networking, dbus-user-session | dbus-x11")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc")
# Without their debugging information: a fifth of the size.
set(CPACK_STRIP_FILES ON)
include(CPack)
