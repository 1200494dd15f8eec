# The Windows build: the platform layer and the credential store on the Windows API, the native
# dialogs, and one test executable of the native tests that need neither GTK nor the libraries Debian
# ships for Linux only (libcurl, Brotli, ICU, libsecret). The web view's backend needs the WebView2
# SDK, which cannot be obtained here: docs/windows.md says what it must do.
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

qav_windows_library(qav_platform DIRS platform platform/windows LIBS shell32 ole32 uuid)
qav_windows_library(qav_secure_store SOURCES plugins/secure_store/rules.cpp DIRS plugins/secure_store/wincred
  LIBS qav_platform advapi32)
# The common item dialogs, built to prove they compile against the dialog interface; a person has to
# answer them, so no test runs them.
qav_windows_library(qav_dialogs DIRS shell/windows LIBS qav_platform ole32 shell32 uuid)

if(QAV_BUILD_TESTS)
  # GoogleTest from Debian's source package, compiled for Windows with the tests.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # The tests shared with the Linux build (backend-neutral, on whichever system runs them), and the
  # Windows-only ones on the real Windows calls.
  file(GLOB windows_tests CONFIGURE_DEPENDS ${QAV_TESTS}/windows/*.cpp)
  add_executable(qav_windows_tests
    ${QAV_TESTS}/platform/rules_test.cpp
    ${QAV_TESTS}/platform/services_test.cpp
    ${QAV_TESTS}/platform/new_file_test.cpp
    ${QAV_TESTS}/plugins/secure_store_rules_test.cpp
    ${windows_tests})
  target_include_directories(qav_windows_tests PRIVATE ${QAV_TESTS})
  target_link_libraries(qav_windows_tests PRIVATE qav_platform qav_secure_store qav_dialogs gtest gtest_main)
  set_target_properties(qav_windows_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
