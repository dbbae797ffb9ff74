# Zoralt installed as a native Linux program: `cmake --install` puts the two programs, the desktop
# entry and its icon, the AppStream metadata, the manual pages and the copyright notice in the GNU
# folders, and `cpack -G DEB` in the build tree makes a Debian package of the same files. The page
# is compiled into the launcher (a GResource, see CMakeLists.txt), so it has no files to install.
include(GNUInstallDirs)

set(ZORALT_LICENSE "LicenseRef-proprietary" CACHE STRING
  "The licence of Zoralt as an SPDX expression, for the AppStream metadata and the copyright file")
set(ZORALT_MAINTAINER "Zoralt maintainers <maintainers@kelvane.app>" CACHE STRING
  "Who maintains the Debian package: a name and an address")

# The release is dated by the commit that last changed VERSION; outside a git checkout, by the
# build's day (SOURCE_DATE_EPOCH when set, so that a reproducible build names a fixed day). The
# metainfo and the manual pages take the day, the changelog the full time.
execute_process(COMMAND git log -1 "--format=%cs%n%cD" -- VERSION
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE release_dates
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REPLACE "\n" ";" release_dates "${release_dates}")
list(LENGTH release_dates release_date_count)
if(release_date_count EQUAL 2)
  list(GET release_dates 0 ZORALT_RELEASE_DATE)
  list(GET release_dates 1 ZORALT_RELEASE_TIME)
else()
  string(TIMESTAMP ZORALT_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP ZORALT_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/VERSION)

set(ZORALT_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(ZORALT_GENERATED_DATA_DIR ${CMAKE_BINARY_DIR}/data)
configure_file(${ZORALT_DATA_DIR}/app.kelvane.zoralt.metainfo.xml.in
  ${ZORALT_GENERATED_DATA_DIR}/app.kelvane.zoralt.metainfo.xml @ONLY)
configure_file(${ZORALT_DATA_DIR}/copyright.in ${ZORALT_GENERATED_DATA_DIR}/copyright @ONLY)

# Manual pages and the changelog are installed compressed, as Debian's policy asks (gzip -n: no
# name or time in the header, so the same page makes the same bytes).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(ZORALT_COMPRESSED_DATA "")
foreach(page zoralt.1 zoralt-call.1 changelog)
  configure_file(${ZORALT_DATA_DIR}/${page}.in ${ZORALT_GENERATED_DATA_DIR}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${ZORALT_GENERATED_DATA_DIR}/${page}.gz
    COMMAND ${GZIP_EXECUTABLE} -9 -n -f -k ${page}
    WORKING_DIRECTORY ${ZORALT_GENERATED_DATA_DIR}
    DEPENDS ${ZORALT_GENERATED_DATA_DIR}/${page}
    VERBATIM)
  list(APPEND ZORALT_COMPRESSED_DATA ${ZORALT_GENERATED_DATA_DIR}/${page}.gz)
endforeach()
add_custom_target(installed_data ALL DEPENDS ${ZORALT_COMPRESSED_DATA})

install(TARGETS zoralt zoralt-call RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZORALT_DATA_DIR}/app.kelvane.zoralt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZORALT_DATA_DIR}/app.kelvane.zoralt.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZORALT_GENERATED_DATA_DIR}/app.kelvane.zoralt.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZORALT_GENERATED_DATA_DIR}/zoralt.1.gz ${ZORALT_GENERATED_DATA_DIR}/zoralt-call.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZORALT_GENERATED_DATA_DIR}/copyright ${ZORALT_GENERATED_DATA_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in the build tree writes zoralt_<version>_<arch>.deb there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zoralt)
set(CPACK_PACKAGE_VERSION ${ZORALT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZORALT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard launcher for applications, files and the clipboard")
set(CPACK_PACKAGE_DESCRIPTION
  "Zoralt is a keyboard launcher for X11 desktops. One global shortcut\n"
  "(Alt+Space) shows a panel with a single search field that answers at once\n"
  "from the installed applications and the user's files, running processes,\n"
  "the clipboard history, text snippets and actions computed as one types (a\n"
  "calculator, colours, timestamps, web searches).\n"
  "zoralt-call runs the launcher's commands from scripts and key bindings.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZORALT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps reads them from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page's icons are emoji, which a bare system has no font for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
# Packages written by root, whoever builds them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
