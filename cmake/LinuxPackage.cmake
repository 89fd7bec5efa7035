# The Debian package (cpack -G DEB in the build folder): the program in /usr/bin, App in a private
# folder found by the program's run path, the update module beside App (which opens it from there),
# the desktop entry, the icon, the manual page and the
# package's documents. Nothing else of the build is installed.
#
# A live build (BACKEND=grpc) makes the package named by the program's id ("orvel"), with the
# service's host, TLS names, pinned authority, manifest address and update key of this build compiled
# into App; a demo build makes "orvel-demo", the in-memory demonstration. Both install the same
# program file, so each conflicts with and replaces the other.
if(NOT UNIX OR APPLE)
  return()
endif()

if(BACKEND STREQUAL "grpc")
  set(ORVEL_PACKAGE_OTHER ${ORVEL_APP_ID}-demo)
  set(ORVEL_DESKTOP_NAME ${ORVEL_APP_NAME})
  set(ORVEL_PACKAGE_SUMMARY "operator console of the Varnet device activation service")
  set(ORVEL_PACKAGE_KIND
      "This build connects to the service at ${ORVEL_CONNECT_HOST} (activation
${ORVEL_ACTIVATION_TLS_NAME}, assurance ${ORVEL_ASSURANCE_TLS_NAME}).")
  set(ORVEL_MANUAL_KIND
      "This copy talks to the Varnet service at ${ORVEL_CONNECT_HOST} (ports 9000 and 9100), whose
certificates it checks against the authority built into it.")
else()
  set(ORVEL_PACKAGE_OTHER ${ORVEL_APP_ID})
  set(ORVEL_DESKTOP_NAME "${ORVEL_APP_NAME} (demo)")
  set(ORVEL_PACKAGE_SUMMARY "in-memory demonstration of the Varnet operator console")
  set(ORVEL_PACKAGE_KIND
      "This package is the in-memory demonstration: the console talks to a simulated
service inside the program, with demo identities and devices, and to no real
service. The live console is the package ${ORVEL_PACKAGE_OTHER}.")
  set(ORVEL_MANUAL_KIND
      "This copy is the in-memory demonstration: it talks to a simulated service inside the program
and to no real service; the sign-in screen lists its demo identities.")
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
install(TARGETS AppUpdate LIBRARY DESTINATION ${ORVEL_PRIVATE_LIBDIR})
if(BACKEND STREQUAL "grpc")
  install(TARGETS AppLive LIBRARY DESTINATION ${ORVEL_PRIVATE_LIBDIR})
endif()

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
install(FILES ${package_dir}/copyright ${package_dir}/changelog.gz DESTINATION share/doc/${ORVEL_PACKAGE_NAME})

# A live package pins what this build was given. Made with the development authority (its key lies in
# the build tree) or the placeholder update key (which refuses every update), it is for trying out
# only, and cpack says so.
if(BACKEND STREQUAL "grpc")
  set(settings_notes)
  if(NOT ORVEL_CA_PEM)
    string(APPEND settings_notes "it pins the development authority of ${ORVEL_DEV_CA_DIR} (set ORVEL_CA_PEM); ")
  endif()
  if(ORVEL_UPDATE_KEY_APPS1 MATCHES "^REPLACE_WITH_")
    string(APPEND settings_notes "its update key is the placeholder, which refuses every update (set ORVEL_UPDATE_KEY_APPS1); ")
  endif()
  if(settings_notes)
    string(REGEX REPLACE "; $" "." settings_notes "${settings_notes}")
    file(WRITE ${package_dir}/settings_note.cmake
         "message(WARNING \"This ${ORVEL_PACKAGE_NAME} package is for trying out only: ${settings_notes}\")\n")
    set(CPACK_PRE_BUILD_SCRIPTS ${package_dir}/settings_note.cmake)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORVEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ORVEL_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Varnet")
set(CPACK_PACKAGE_CONTACT ${ORVEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${ORVEL_PACKAGE_SUMMARY})
# Debian's extended description: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "${ORVEL_APP_NAME} is the desktop console of the Varnet device activation service.
Operators sign in, watch their devices live and activate, change, suspend,
replace, revoke and propose the removal of devices; approvers decide
proposals; owners use the owner's console.
.
${ORVEL_PACKAGE_KIND}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONFLICTS ${ORVEL_PACKAGE_OTHER})
set(CPACK_DEBIAN_PACKAGE_REPLACES ${ORVEL_PACKAGE_OTHER})
include(CPack)
