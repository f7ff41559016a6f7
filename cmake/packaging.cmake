# The Debian package (`make package`, or cpack -G DEB in the build directory):
# the programs in /usr/bin, the shipped installation in
# /usr/share/clientdb-installation (beside bin/, where the program looks for
# it), the man page in /usr/share/man/man1 and the README in
# /usr/share/doc/clientdb. Nothing for a particular desktop: the program runs
# in any terminal.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clientdb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Client Database")
set(CPACK_PACKAGE_CONTACT "Client Database <clientdb@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "client database for independent insurance agents, in the terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Client Database keeps an insurance agent's clients, policies, notes, follow-ups
and agents in a full-screen 80 x 25 terminal program, with the screens, keys and
file formats of its MS-DOS original; it prints letters and lists (as PDF for
today's printers) and exchanges clients as CSV and vCard.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
# The shared libraries the programs link (ncurses, cairo, fontconfig, the C++
# runtime) are found by dpkg-shlibdeps when dpkg-dev is installed; the font
# of the PDF printers is data, named here.
find_program(CLIENTDB_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CLIENTDB_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libncursesw6, libcairo2, libfontconfig1, fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
include(CPack)

# `make uninstall` (the target uninstall): removes every file that the last
# `make install` (cmake --install) listed in install_manifest.txt.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing what make install put")
