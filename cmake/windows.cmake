# The Windows build: the platform layer and the credential store on the Windows API, the native
# dialogs, the shared native code (shell core, files, plugins), and one test executable of the native
# tests that need neither GTK nor a web view. The web view's backend needs the WebView2 SDK, which
# cannot be obtained here: docs/windows.md says what it must do.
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

qav_windows_library(qav_platform DIRS platform platform/windows LIBS shell32 ole32 uuid)
# The common item dialogs, built to prove they compile against the dialog interface; a person has to
# answer them, so no test runs them.
qav_windows_library(qav_dialogs DIRS shell/windows LIBS qav_platform ole32 shell32 uuid)

# The shared shell core (bridge, runtime, channels, network loop, assets) without app.cpp, which
# opens the window: that needs the WebView2 backend.
file(GLOB shell_core CONFIGURE_DEPENDS RELATIVE ${QAV_SRC} ${QAV_SRC}/shell/*.cpp)
list(REMOVE_ITEM shell_core shell/app.cpp)
qav_windows_library(qav_shell SOURCES ${shell_core} LIBS qav_platform CURL::libcurl qav_brotli_decoder ws2_32 mswsock)
qav_windows_library(qav_videoinfo DIRS videoinfo)
qav_windows_library(qav_files DIRS files SOURCES lib/commands.cpp lib/grant.cpp
  LIBS qav_shell qav_platform qav_videoinfo)
# The page scripts of the opener are embedded by a build tool of the Linux build; the plugins are
# compiled here, and what they do is tested through the web view on Linux.
qav_windows_library(qav_plugins DIRS plugins LIBS qav_shell qav_platform)
# The secure-store commands on Credential Manager.
qav_windows_library(qav_secure_store DIRS plugins/secure_store plugins/secure_store/wincred
  LIBS qav_shell qav_platform advapi32)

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
    ${windows_tests})
  target_include_directories(qav_windows_tests PRIVATE ${QAV_TESTS})
  # cpp-httplib's header (from scripts/windows-libraries) for the servers on 127.0.0.1.
  target_include_directories(qav_windows_tests SYSTEM PRIVATE ${QAV_WINDOWS_LIBRARIES}/include)
  target_link_libraries(qav_windows_tests PRIVATE qav_files qav_plugins qav_platform qav_secure_store qav_dialogs
    gtest gtest_main ws2_32)
  set_target_properties(qav_windows_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
