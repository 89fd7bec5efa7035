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
# includes a header of a library it does not depend on therefore fails to compile. For a folder
# library, NAME is its interface target (LIBRARY_headers) and the tree is named after the library.
function(orvel_expose_headers name)
  string(REGEX REPLACE "_headers$" "" tree ${name})
  set(root ${CMAKE_BINARY_DIR}/include/${tree})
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
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${root})
  else()
    target_include_directories(${name} PUBLIC ${root})
  endif()
endfunction()

# orvel_library(NAME [LIVE|DEMO] SOURCES ... [DEPENDS ...])
# One library per folder, as three targets:
#   NAME_objects  the folder's compiled objects (an object library), which App and AppDev collect;
#   NAME_headers  what compiling against the folder takes: its headers and, transitively, those of
#                 the folders it depends on and the outside libraries they link;
#   NAME          what the tests, tools and benchmarks link: NAME_headers and AppDev, the shared
#                 library of every folder's objects. A one-file change relinks AppDev and not each
#                 executable (executables do not relink when a shared library they use changes).
# LIVE marks the parts of the live service access, which a BACKEND=grpc build puts into the live
# module (AppLive) and never into App; DEMO the demo backend and its marks, which only a BACKEND=fake
# build puts into App. MODULE marks the update module's part, which goes into AppUpdate and never into
# App. All are in AppDev in either configuration, for the tests and tools that link them directly.
function(orvel_library name)
  cmake_parse_arguments(ARG "LIVE;DEMO;MODULE" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name}_headers INTERFACE)
  orvel_expose_headers(${name}_headers ${ARG_SOURCES})
  orvel_headers_of(deps ${ARG_DEPENDS})
  target_link_libraries(${name}_headers INTERFACE ${deps})
  orvel_object_library(${name} ${ARG_SOURCES})
  if(ARG_LIVE)
    return()
  endif()
  if(ARG_DEMO AND NOT BACKEND STREQUAL "fake")
    return()
  endif()
  if(ARG_MODULE)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVEL_LIBRARIES ${name})
endfunction()

# The interface targets of a dependency list: a folder library's NAME_headers, anything else as is.
function(orvel_headers_of out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^orvel_" AND NOT dep STREQUAL "orvel_build_flags")
      list(APPEND result ${dep}_headers)
    else()
      list(APPEND result ${dep})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# NAME_objects from SOURCES, once NAME_headers exists, and NAME.
function(orvel_object_library name)
  add_library(${name}_objects OBJECT ${ARGN})
  target_link_libraries(${name}_objects PUBLIC ${name}_headers PRIVATE orvel_build_flags)
  orvel_interface_library(${name})
endfunction()

# NAME, what the tests, tools and benchmarks link (NAME_headers and AppDev); every such library's
# NAME_objects goes into AppDev.
function(orvel_interface_library name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${name}_headers AppDev)
  set_property(GLOBAL APPEND PROPERTY ORVEL_ALL_LIBRARIES ${name})
endfunction()

# An executable does not relink when a shared library it links changes (only when its own objects
# or its link line do): a change inside AppDev relinks AppDev alone.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# App exports only what the host calls; everything else binds inside it.
set(ORVEL_APP_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/app_exports.map)
# The update module exports only its factory.
set(ORVEL_UPDATE_MODULE_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/update_module_exports.map)
# The update module's file, which App (and AppDev) open from their own folder after the first frame.
set(ORVEL_UPDATE_MODULE_FILE libAppUpdate.so)
# The live module exports only its factory; App exports what it uses of App (ORVEL_APP_EXPORTS).
set(ORVEL_LIVE_MODULE_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/live_module_exports.map)
# The live module's file, which a live App opens from its own folder after the first frame.
set(ORVEL_LIVE_MODULE_FILE libAppLive.so)

# The shipped App: the objects of every registered folder library, with only the host's entry
# exported (the version script hides the rest, so its own calls bind at link time and load with no
# symbol look-up). AppDev: the objects of every folder library of either backend, every symbol
# visible, for the tests, tools and benchmarks.
function(orvel_add_app_library)
  get_property(libs GLOBAL PROPERTY ORVEL_LIBRARIES)
  add_library(App SHARED)
  foreach(lib IN LISTS libs)
    target_sources(App PRIVATE $<TARGET_OBJECTS:${lib}_objects>)
    target_link_libraries(App PUBLIC ${lib}_headers)
  endforeach()
  # No network stack, OpenSSL, gRPC or libarchive: what needs them is the update module's (AppUpdate)
  # or the live module's (AppLive).
  target_link_libraries(App PUBLIC Qt6::Widgets QCoro6::Core protobuf::libprotobuf)
  # The compiler puts static initializers in .text.startup and cold paths in .text.unlikely; kept as
  # sections of their own they lie together, so the start does not fault in a page (and the kernel's
  # read-around of it) in every file's code to run its initializer.
  # What App exports for the live module still binds to App's own definition inside App
  # (-Bsymbolic): nothing interposes on them, and its calls need no symbol look-up at load.
  target_link_options(App PRIVATE "LINKER:--version-script=${ORVEL_APP_EXPORTS}" "LINKER:-z,keep-text-section-prefix"
                      "LINKER:-Bsymbolic")
  set_property(TARGET App APPEND PROPERTY LINK_DEPENDS ${ORVEL_APP_EXPORTS})
  set_target_properties(App PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

  get_property(all GLOBAL PROPERTY ORVEL_ALL_LIBRARIES)
  add_library(AppDev SHARED)
  foreach(lib IN LISTS all)
    target_sources(AppDev PRIVATE $<TARGET_OBJECTS:${lib}_objects>)
    target_link_libraries(AppDev PRIVATE ${lib}_headers)
  endforeach()

  # The update module: the updater's engine with the update folder's objects it rests on, its own
  # copy of them, as App exports nothing it could bind to. Beside App and AppDev in the build folder,
  # where both look for it; a MODULE library has no name to link against, only to open.
  add_library(AppUpdate MODULE $<TARGET_OBJECTS:orvel_update_objects>
                               $<TARGET_OBJECTS:orvel_update_engine_objects>)
  target_link_libraries(AppUpdate PRIVATE orvel_update_engine_headers orvel_build_flags)
  target_link_options(AppUpdate PRIVATE "LINKER:--version-script=${ORVEL_UPDATE_MODULE_EXPORTS}"
                      "LINKER:--no-undefined" "LINKER:-z,keep-text-section-prefix")
  set_property(TARGET AppUpdate APPEND PROPERTY LINK_DEPENDS ${ORVEL_UPDATE_MODULE_EXPORTS})
  set_target_properties(AppUpdate PROPERTIES OUTPUT_NAME AppUpdate PREFIX lib SUFFIX .so)
  # Whatever runs App or AppDev from the build folder finds the module there.
  add_dependencies(App AppUpdate)
  add_dependencies(AppDev AppUpdate)

  # The live module: the live service access (src/grpc) and the generated service stubs, linked
  # against grpc++, which a live App opens after the first frame. It holds no copy of App's objects:
  # the message classes (whose descriptors may be registered once only), the session, the service
  # interfaces and the updater it uses are App's, exported for it, or AppDev's in the tests. So it is
  # linked with those left undefined, for the loader to bind in the process that opens it.
  if(BACKEND STREQUAL "grpc")
    add_library(AppLive MODULE $<TARGET_OBJECTS:orvel_grpc_objects>
                               $<TARGET_OBJECTS:orvel_proto_grpc_objects>)
    target_link_libraries(AppLive PRIVATE orvel_grpc_headers orvel_build_flags)
    # grpc++ loads OpenSSL and binds many of its symbols. Named first of the module's libraries,
    # libcrypto comes early in the loader's search order, so those look-ups do not walk every grpc
    # and absl library before it. The module uses none of its symbols itself, so it is named outside
    # --as-needed.
    target_link_options(AppLive PRIVATE
      "SHELL:-Wl,--push-state,--no-as-needed $<TARGET_FILE:OpenSSL::Crypto> -Wl,--pop-state"
      "LINKER:--version-script=${ORVEL_LIVE_MODULE_EXPORTS}" "LINKER:-z,keep-text-section-prefix")
    set_property(TARGET AppLive APPEND PROPERTY LINK_DEPENDS ${ORVEL_LIVE_MODULE_EXPORTS})
    set_target_properties(AppLive PROPERTIES OUTPUT_NAME AppLive PREFIX lib SUFFIX .so)
    add_dependencies(App AppLive)
    add_dependencies(AppDev AppLive)
  endif()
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

# orvel_precompile(LIBRARY [WIDGETS] [PROTO] [JSON]): precompiled headers for a large target, from
# the headers most of its files include. Off with -DORVEL_PCH=OFF.
function(orvel_precompile library)
  cmake_parse_arguments(ARG "WIDGETS;PROTO;JSON;CORO" "" "" ${ARGN})
  set(name ${library}_objects)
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
