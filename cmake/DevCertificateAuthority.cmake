# The pinned certificate authority compiled into the program as "assets/varnet-ca.crt".
# With no ORVEL_CA_PEM the build makes a development authority in the build tree; its key never
# leaves the build tree, and the local development service issues its server certificates from it.
set(ORVEL_DEV_CA_DIR ${CMAKE_BINARY_DIR}/dev-ca)
if(ORVEL_CA_PEM)
  if(NOT EXISTS "${ORVEL_CA_PEM}")
    message(FATAL_ERROR "ORVEL_CA_PEM does not exist: ${ORVEL_CA_PEM}")
  endif()
  set(ORVEL_CA_FILE "${ORVEL_CA_PEM}")
else()
  set(ORVEL_CA_FILE ${ORVEL_DEV_CA_DIR}/varnet-ca.crt)
  if(NOT EXISTS ${ORVEL_CA_FILE})
    find_program(OPENSSL_COMMAND openssl REQUIRED)
    file(MAKE_DIRECTORY ${ORVEL_DEV_CA_DIR})
    execute_process(
      COMMAND ${OPENSSL_COMMAND} req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes
              -keyout ${ORVEL_DEV_CA_DIR}/varnet-ca.key -out ${ORVEL_CA_FILE} -days 3650
              -subj "/O=Varnet Development/CN=Varnet Development CA"
              -addext "basicConstraints=critical,CA:TRUE"
              -addext "keyUsage=critical,keyCertSign,cRLSign"
      RESULT_VARIABLE ca_result OUTPUT_QUIET ERROR_VARIABLE ca_error)
    if(NOT ca_result EQUAL 0)
      message(FATAL_ERROR "Could not make the development certificate authority: ${ca_error}")
    endif()
    message(STATUS "Made a development certificate authority in ${ORVEL_DEV_CA_DIR}")
  endif()
endif()
