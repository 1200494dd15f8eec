# The Windows build: qav.exe and qav-test.exe (the WebView2 window shell, the platform layer and the
# credential store on the Windows API, the native dialogs, the shared native code), and one test
# executable of the native tests that need neither GTK nor a real web view.
set(QAV_SRC ${CMAKE_SOURCE_DIR}/src)
set(QAV_TESTS ${CMAKE_SOURCE_DIR}/tests/native)

# Header-only libraries come from the build machine's /usr/include; nothing compiled for Linux is
# used. The rest of /usr/include must stay out of a Windows build, hence one link per library.
set(QAV_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${QAV_HOST_HEADERS})
foreach(entry asio asio.hpp nlohmann)
  file(CREATE_LINK /usr/include/${entry} ${QAV_HOST_HEADERS}/${entry} SYMBOLIC)
endforeach()

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# qav_windows_library(name DIRS folders... SOURCES files... LIBS ...): sources relative to src/.
function(qav_windows_library name)
  cmake_parse_arguments(M "" "" "DIRS;SOURCES;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS M_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${QAV_SRC}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(file IN LISTS M_SOURCES)
    list(APPEND sources ${QAV_SRC}/${file})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${QAV_SRC})
  target_include_directories(${name} SYSTEM PUBLIC ${QAV_HOST_HEADERS})
  target_link_libraries(${name} PUBLIC ${M_LIBS})
endfunction()

# libcurl (Schannel), Brotli's decoder and cpp-httplib's header, from Debian's sources by
# scripts/windows-libraries.
set(QAV_WINDOWS_LIBRARIES ${CMAKE_BINARY_DIR}/libraries/prefix)
find_package(CURL CONFIG PATHS ${QAV_WINDOWS_LIBRARIES} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CURL_FOUND OR NOT EXISTS ${QAV_WINDOWS_LIBRARIES}/lib/libbrotlidec-static.a
   OR NOT EXISTS ${QAV_WINDOWS_LIBRARIES}/include/httplib.h)
  message(FATAL_ERROR "libcurl, Brotli or cpp-httplib for Windows is missing: run scripts/windows-libraries first")
endif()
add_library(qav_brotli_decoder INTERFACE)
target_include_directories(qav_brotli_decoder SYSTEM INTERFACE ${QAV_WINDOWS_LIBRARIES}/include)
target_link_libraries(qav_brotli_decoder INTERFACE
  ${QAV_WINDOWS_LIBRARIES}/lib/libbrotlidec-static.a ${QAV_WINDOWS_LIBRARIES}/lib/libbrotlicommon-static.a)

# The WebView2 SDK's headers, restored with the .NET SDK's client and checked against the pinned hash.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/webview2-sdk ${CMAKE_BINARY_DIR}
  OUTPUT_VARIABLE QAV_WEBVIEW2_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE restored)
if(NOT restored EQUAL 0)
  message(FATAL_ERROR "The WebView2 SDK could not be restored (scripts/webview2-sdk)")
endif()
# WebView2.h includes "EventToken.h"; mingw names it in lower case.
set(QAV_WEBVIEW2_SHIM ${CMAKE_BINARY_DIR}/webview2-shim)
file(WRITE ${QAV_WEBVIEW2_SHIM}/EventToken.h "#pragma once\n#include <eventtoken.h>\n")
add_library(qav_webview2_sdk INTERFACE)
target_include_directories(qav_webview2_sdk SYSTEM INTERFACE ${QAV_WEBVIEW2_INCLUDE} ${QAV_WEBVIEW2_SHIM})

# Build tools run on the build machine: qav-embed compresses the page and embeds files as text.
set(QAV_EMBED ${CMAKE_BINARY_DIR}/host-tools/qav-embed)
add_custom_command(OUTPUT ${QAV_EMBED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
  COMMAND c++ -std=c++20 -O2 -o ${QAV_EMBED} ${CMAKE_SOURCE_DIR}/tools/embed.cpp -lbrotlienc
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/embed.cpp
  COMMENT "Building qav-embed for the build machine")
set(QAV_GENERATED ${CMAKE_BINARY_DIR}/generated)
add_custom_command(OUTPUT ${QAV_GENERATED}/shell_scripts.cpp
  COMMAND ${QAV_EMBED} text ${QAV_GENERATED}/shell_scripts.cpp qav::generated
          bridge_js=${QAV_SRC}/shell/js/bridge.js opener_js=${QAV_SRC}/shell/js/opener.js
  DEPENDS ${QAV_EMBED} ${QAV_SRC}/shell/js/bridge.js ${QAV_SRC}/shell/js/opener.js
  COMMENT "Embedding the shell's page scripts")
add_custom_command(OUTPUT ${QAV_GENERATED}/icons.cpp
  COMMAND ${QAV_EMBED} text ${QAV_GENERATED}/icons.cpp qav::generated
          icon_32=${CMAKE_SOURCE_DIR}/icons/32x32.png icon_128=${CMAKE_SOURCE_DIR}/icons/128x128.png
          icon_256=${CMAKE_SOURCE_DIR}/icons/256x256.png
  DEPENDS ${QAV_EMBED} ${CMAKE_SOURCE_DIR}/icons/32x32.png ${CMAKE_SOURCE_DIR}/icons/128x128.png
          ${CMAKE_SOURCE_DIR}/icons/256x256.png)
set(QAV_PAGE_DIST ${CMAKE_SOURCE_DIR}/page/dist)
file(GLOB_RECURSE QAV_PAGE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/page/*.ts ${CMAKE_SOURCE_DIR}/page/*.css ${CMAKE_SOURCE_DIR}/page/*.html)
list(FILTER QAV_PAGE_SOURCES EXCLUDE REGEX "/page/dist/")
add_custom_command(OUTPUT ${QAV_GENERATED}/page_assets.cpp
  COMMAND npm run --silent build:page
  COMMAND ${QAV_EMBED} assets ${QAV_GENERATED}/page_assets.cpp qav::generated ${QAV_PAGE_DIST}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${QAV_EMBED} ${QAV_PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/package.json ${CMAKE_SOURCE_DIR}/vite.config.ts
  COMMENT "Building the page and embedding it")

qav_windows_library(qav_platform DIRS platform platform/windows LIBS shell32 ole32 uuid)
# The common item dialogs, built to prove they compile against the dialog interface; a person has to
# answer them, so no test runs them.
qav_windows_library(qav_dialogs DIRS shell/windows LIBS qav_platform ole32 shell32 uuid)

# The shared shell core (bridge, runtime, channels, network loop, assets); app.cpp, which opens the
# window, goes with the WebView2 backend.
file(GLOB shell_core CONFIGURE_DEPENDS RELATIVE ${QAV_SRC} ${QAV_SRC}/shell/*.cpp)
list(REMOVE_ITEM shell_core shell/app.cpp)
qav_windows_library(qav_shell SOURCES ${shell_core} LIBS qav_platform CURL::libcurl qav_brotli_decoder ws2_32 mswsock)
qav_windows_library(qav_webview2 DIRS shell/webview2 SOURCES shell/app.cpp
  LIBS qav_shell qav_dialogs qav_webview2_sdk ole32 shlwapi shcore user32 gdi32)
target_sources(qav_webview2 PRIVATE ${QAV_GENERATED}/shell_scripts.cpp)
qav_windows_library(qav_videoinfo DIRS videoinfo)
qav_windows_library(qav_files DIRS files SOURCES lib/commands.cpp lib/grant.cpp
  LIBS qav_shell qav_platform qav_videoinfo)
# The page scripts of the opener are embedded by a build tool of the Linux build; the plugins are
# compiled here, and what they do is tested through the web view on Linux.
qav_windows_library(qav_plugins DIRS plugins LIBS qav_shell qav_platform)
# The secure-store commands on Credential Manager.
qav_windows_library(qav_secure_store DIRS plugins/secure_store plugins/secure_store/wincred
  LIBS qav_shell qav_platform advapi32)

# The application and its two executables, each one file: the page inside, the C and C++ runtimes
# linked in (-static, from the toolchain file), the icon, version and manifest as resources.
qav_windows_library(qav_app SOURCES lib/run.cpp lib/config.cpp LIBS qav_webview2 qav_files qav_plugins qav_secure_store)
target_sources(qav_app PRIVATE ${QAV_GENERATED}/icons.cpp)
add_library(qav_page_assets STATIC ${QAV_GENERATED}/page_assets.cpp)
target_link_libraries(qav_page_assets PUBLIC qav_shell)
function(qav_windows_executable name)
  set(QAV_EXE ${name}.exe)
  set(QAV_ICON ${CMAKE_SOURCE_DIR}/icons/icon.ico)
  set(QAV_MANIFEST ${CMAKE_SOURCE_DIR}/packaging/windows/qav.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/qav.rc.in ${CMAKE_BINARY_DIR}/${name}.rc @ONLY)
  add_executable(${name} WIN32 ${QAV_SRC}/main.cpp ${CMAKE_BINARY_DIR}/${name}.rc ${ARGN})
  target_include_directories(${name} PRIVATE ${QAV_SRC})
  target_link_libraries(${name} PRIVATE qav_app qav_page_assets)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  set_source_files_properties(${CMAKE_BINARY_DIR}/${name}.rc PROPERTIES
    OBJECT_DEPENDS "${QAV_ICON};${QAV_MANIFEST}")
endfunction()
qav_windows_executable(qav ${QAV_SRC}/flavor/release.cpp)
qav_windows_executable(qav-test ${QAV_SRC}/flavor/test.cpp ${QAV_SRC}/flavor/scripted_dialogs.cpp
  ${QAV_SRC}/flavor/later_windows.cpp ${QAV_SRC}/flavor/simulated_cloud.cpp)

if(QAV_BUILD_TESTS)
  # GoogleTest from Debian's source package, compiled for Windows with the tests.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # The tests shared with the Linux build (backend-neutral, on whichever system runs them), and the
  # Windows-only ones on the real Windows calls. Left out: tests of POSIX files (pipes, devices) and
  # of the test build's simulated cloud, and the check of the letter table against ICU.
  file(GLOB windows_tests CONFIGURE_DEPENDS ${QAV_TESTS}/windows/*.cpp)
  file(GLOB files_tests CONFIGURE_DEPENDS ${QAV_TESTS}/files/*.cpp)
  list(REMOVE_ITEM files_tests ${QAV_TESTS}/files/posix_files_test.cpp ${QAV_TESTS}/files/simulated_cloud_test.cpp
    ${QAV_TESTS}/files/alphanumeric_icu_test.cpp)
  file(GLOB videoinfo_tests CONFIGURE_DEPENDS ${QAV_TESTS}/videoinfo/*.cpp)
  # The WebView2 backend against stand-ins of its interfaces, its window, the runtime's lookup, and
  # qav-test.exe where no runtime is installed.
  file(GLOB webview2_tests CONFIGURE_DEPENDS ${QAV_TESTS}/webview2/*.cpp)
  add_executable(qav_windows_tests
    ${QAV_TESTS}/platform/rules_test.cpp
    ${QAV_TESTS}/platform/services_test.cpp
    ${QAV_TESTS}/platform/new_file_test.cpp
    ${QAV_TESTS}/plugins/secure_store_rules_test.cpp
    ${QAV_TESTS}/plugins/secure_store_commands_test.cpp
    ${QAV_TESTS}/plugins/base64_test.cpp
    ${QAV_TESTS}/shell/url_and_grant_test.cpp
    ${QAV_TESTS}/shell/runtime_test.cpp
    ${files_tests}
    ${videoinfo_tests}
    ${webview2_tests}
    ${windows_tests})
  target_include_directories(qav_windows_tests PRIVATE ${QAV_TESTS})
  # cpp-httplib's header (from scripts/windows-libraries) for the servers on 127.0.0.1.
  target_include_directories(qav_windows_tests SYSTEM PRIVATE ${QAV_WINDOWS_LIBRARIES}/include)
  target_link_libraries(qav_windows_tests PRIVATE qav_files qav_plugins qav_platform qav_secure_store qav_dialogs qav_webview2
    gtest gtest_main ws2_32)
  set_target_properties(qav_windows_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(qav_windows_tests qav-test)
endif()
