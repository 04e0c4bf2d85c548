# The Debian package: cpack -G DEB (or cpack --preset deb on the release
# tree) makes ravelin_<version>_amd64.deb holding what cmake --install
# installs, under /usr, with the dependencies dpkg-shlibdeps reads from the
# shared libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ravelin")
set(CPACK_PACKAGE_CONTACT "Ravelin maintainers <maintainers@ravelin.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publishes a shop's stock list to its web site")
set(CPACK_PACKAGE_DESCRIPTION "Ravelin reads the shop program's inventory file, writes every live item into
an XML or CSV export file with the fields and XML element names the shop
chose, and uploads that file to the shop's web server by FTP, on demand or
every 5, 10, 15 or 20 minutes, reporting every step in a session log.

The package holds the window program (ravelin), the pass runner for cron and
systemd (ravelin-pass, with systemd user units), the help book and the stock
list web page.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The icon theme's cache and the menu learn about the new files through the
# triggers of the packages that own them; nothing to run here.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
