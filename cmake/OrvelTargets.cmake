# Helpers that keep every folder's CMakeLists short and alike.

# orvel_library(NAME SOURCES ... [DEPENDS ...])
# One static library per folder; App collects them all into one shared library.
function(orvel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  set_property(GLOBAL APPEND PROPERTY ORVEL_LIBRARIES ${name})
endfunction()

# The App shared library: the objects of every registered folder library. The folder libraries are
# linked as well, only for what they need from outside the project.
function(orvel_add_app_library)
  get_property(libs GLOBAL PROPERTY ORVEL_LIBRARIES)
  add_library(App SHARED)
  foreach(lib IN LISTS libs)
    target_sources(App PRIVATE $<TARGET_OBJECTS:${lib}>)
    target_link_libraries(App PRIVATE ${lib})
    target_include_directories(App PUBLIC $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_link_libraries(App PUBLIC Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network
                                   protobuf::libprotobuf gRPC::grpc++ OpenSSL::Crypto)
  set_target_properties(App PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# orvel_test(NAME SOURCES ... [LIBS ...]): one Qt Test executable, registered with CTest, headless.
function(orvel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 300)
endfunction()
