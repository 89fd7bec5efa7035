# The Debian package (cpack -G DEB in the build folder): the program in /usr/bin, App in a private
# folder found by the program's run path, the desktop entry, the icon, the manual page and the
# package's documents. Nothing else of the build is installed.
if(NOT UNIX OR APPLE)
  return()
endif()

set(ORVEL_PACKAGE_VERSION "${ORVEL_APP_VERSION}+${ORVEL_APP_BUILD}")
set(ORVEL_PACKAGE_MAINTAINER "Varnet Orvel Team <orvel@varnet.test>")
set(ORVEL_PRIVATE_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/${ORVEL_APP_ID}")
string(TOUPPER "${ORVEL_APP_ID}" ORVEL_APP_ID_UPPER)
# Honours SOURCE_DATE_EPOCH, so a reproducible build gets a reproducible changelog.
string(TIMESTAMP ORVEL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# Installing (and so cpack) takes what the build made and builds nothing itself: the package check
# runs inside the test run, which must not start a build of its own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set_target_properties(Orvel PROPERTIES INSTALL_RPATH "$ORIGIN/../${ORVEL_PRIVATE_LIBDIR}")
install(TARGETS Orvel RUNTIME DESTINATION bin)
install(TARGETS App LIBRARY DESTINATION ${ORVEL_PRIVATE_LIBDIR} NAMELINK_SKIP)

set(package_dir ${CMAKE_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/app.desktop.in ${package_dir}/${ORVEL_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/copyright.in ${package_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog.in ${package_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/app.1.in ${package_dir}/${ORVEL_APP_ID}.1 @ONLY)

# Debian wants the changelog and the manual page compressed with gzip -9n (no name, no time stamp).
# The version carries no Debian revision, so the package is native and its changelog is changelog.gz.
set(gzipped)
foreach(file changelog ${ORVEL_APP_ID}.1)
  add_custom_command(
    OUTPUT ${package_dir}/${file}.gz
    COMMAND gzip -9n --force --keep ${package_dir}/${file}
    DEPENDS ${package_dir}/${file}
    VERBATIM)
  list(APPEND gzipped ${package_dir}/${file}.gz)
endforeach()
add_custom_target(orvel_package_documents ALL DEPENDS ${gzipped})

install(FILES ${package_dir}/${ORVEL_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${ORVEL_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps RENAME ${ORVEL_APP_ID}.svg)
install(FILES ${ORVEL_ICON_PNG} DESTINATION share/icons/hicolor/256x256/apps RENAME ${ORVEL_APP_ID}.png)
install(FILES ${package_dir}/${ORVEL_APP_ID}.1.gz DESTINATION share/man/man1)
install(FILES ${package_dir}/copyright ${package_dir}/changelog.gz DESTINATION share/doc/${ORVEL_APP_ID})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORVEL_APP_ID})
set(CPACK_PACKAGE_VERSION ${ORVEL_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Varnet")
set(CPACK_PACKAGE_CONTACT ${ORVEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator console of the Varnet device activation service")
# Debian's extended description: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "${ORVEL_APP_NAME} is the desktop console of the Varnet device activation service.
Operators sign in, watch their devices live and activate, change, suspend,
replace, revoke and propose the removal of devices; approvers decide
proposals; owners use the owner's console.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
