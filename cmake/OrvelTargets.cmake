# Helpers that keep every folder's CMakeLists short and alike.

# The one place the project's compiler warnings and Qt strictness live. Every target of the project
# links it privately; no target pastes flags of its own.
add_library(orvel_build_flags INTERFACE)
target_compile_options(orvel_build_flags INTERFACE -Wall -Wextra)
target_compile_definitions(orvel_build_flags INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_NO_JAVA_STYLE_ITERATORS)

# Each library exposes only its own headers: a tree of links under the build folder mirrors the
# headers it lists, relative to src/, and only that tree is on its users' include path. A folder that
# includes a header of a library it does not depend on therefore fails to compile.
function(orvel_expose_headers name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  set(headers)
  foreach(source IN LISTS ARGN)
    if(IS_ABSOLUTE ${source})
      continue()
    endif()
    if(source MATCHES "\\.h$")
      list(APPEND headers ${source})
    elseif(source MATCHES "\\.(cpp|mm)$")
      # A source's own header belongs to the library even when the list leaves it out.
      string(REGEX REPLACE "\\.(cpp|mm)$" ".h" own ${source})
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${own})
        list(APPEND headers ${own})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  foreach(source IN LISTS headers)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${path})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${path} ${root}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
endfunction()

# orvel_library(NAME [LIVE|DEMO] SOURCES ... [DEPENDS ...])
# One static library per folder; App collects them into one shared library. LIVE marks the parts of
# the live service access, which only a BACKEND=grpc build puts into App; DEMO the demo backend and
# its marks, which only a BACKEND=fake build puts into App. Both are built in either configuration,
# for the tests and tools that link them directly.
function(orvel_library name)
  cmake_parse_arguments(ARG "LIVE;DEMO" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  orvel_expose_headers(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE orvel_build_flags)
  if(ARG_LIVE AND NOT BACKEND STREQUAL "grpc")
    return()
  endif()
  if(ARG_DEMO AND NOT BACKEND STREQUAL "fake")
    return()
  endif()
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
                                   protobuf::libprotobuf OpenSSL::Crypto)
  if(BACKEND STREQUAL "grpc")
    target_link_libraries(App PUBLIC gRPC::grpc++)
  endif()
  set_target_properties(App PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# orvel_program(NAME SOURCES ... [LIBS ...]): a tool or benchmark of the project.
function(orvel_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvel_build_flags)
endfunction()

# orvel_test(NAME SOURCES ... [LIBS ...]): one Qt Test executable, registered with CTest, headless.
function(orvel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS} orvel_build_flags)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # No test looks for data in its build folder; naming the source folder instead keeps the build
  # folder's path out of the compile line, so the demo and the live build share the compiled test.
  set_target_properties(${name} PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set(environment "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;ASAN_OPTIONS=detect_leaks=0")
  if(ORVEL_TSAN)
    # die_after_fork=0: QProcess forks and the child only execs, which the sanitizer cannot tell.
    list(APPEND environment "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
endfunction()

# orvel_precompile(TARGET [WIDGETS] [PROTO] [JSON]): precompiled headers for a large target, from
# the headers most of its files include. Off with -DORVEL_PCH=OFF.
function(orvel_precompile name)
  cmake_parse_arguments(ARG "WIDGETS;PROTO;JSON;CORO" "" "" ${ARGN})
  if(NOT ORVEL_PCH OR NOT TARGET ${name})
    return()
  endif()
  set(headers <chrono> <functional> <memory> <optional> <string> <vector> <QByteArray> <QDateTime> <QList>
              <QObject> <QPointer> <QString> <QTimer>)
  if(ARG_CORO)
    list(APPEND headers <QCoro/QCoroTask>)
  endif()
  if(ARG_WIDGETS)
    list(APPEND headers <QApplication> <QHBoxLayout> <QLabel> <QPainter> <QPainterPath> <QVBoxLayout> <QWidget>)
  endif()
  if(ARG_PROTO)
    list(APPEND headers "${CMAKE_BINARY_DIR}/gen/activation/v1/activation.pb.h"
                        "${CMAKE_BINARY_DIR}/gen/activation/v1/assurance.pb.h")
  endif()
  if(ARG_JSON)
    list(APPEND headers <nlohmann/json.hpp>)
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()
