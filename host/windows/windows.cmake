# The Windows program (included by host/CMakeLists.txt when building for Windows):
# zelmora.exe with the command line, `serve` and the window (the system's browser in app
# mode, host/windows/), without the multi-shop service (Linux servers only). A console
# program: the command line writes to the terminal; the window lets its console go.
file(GLOB zelmora_host_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp")
list(FILTER zelmora_host_sources EXCLUDE REGEX "_test\\.cpp$")

set(ZELMORA_ICON "${PROJECT_SOURCE_DIR}/packaging/zelmora.ico")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/windows/zelmora.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/zelmora.rc" @ONLY)

add_executable(zelmora ${zelmora_host_sources} "${CMAKE_CURRENT_BINARY_DIR}/zelmora.rc")
target_compile_definitions(zelmora PRIVATE ZELMORA_WITHOUT_HUB)
target_link_libraries(zelmora PRIVATE zelmora_ui_assets transport server api storage bench_sales CLI11::CLI11
                      Threads::Threads shell32 user32)
target_compile_options(zelmora PRIVATE ${ZELMORA_WARNINGS})
set_target_properties(zelmora PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")

if(ZELMORA_TESTS)
  # A stand-in for Edge: records its arguments, loads the page's address like a browser,
  # starts a child process of its own, and lives until told to close (windows/tests/).
  add_executable(zelmora_stand_in_browser "${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/stand_in_browser.cpp")
  target_link_libraries(zelmora_stand_in_browser PRIVATE winhttp)
  # wmain: the arguments as Windows gives them (UTF-16).
  target_link_options(zelmora_stand_in_browser PRIVATE -municode)
  target_compile_options(zelmora_stand_in_browser PRIVATE ${ZELMORA_WARNINGS})
  set_target_properties(zelmora_stand_in_browser PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endif()

if(ZELMORA_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  set(ZELMORA_LINUX_PROGRAM "${PROJECT_SOURCE_DIR}/build/host/zelmora" CACHE FILEPATH
      "The Linux program whose answers the Windows smoke test compares with (skipped when missing)")
  # The window: zelmora.exe with the stand-in browser under Wine.
  add_test(NAME windows_launcher
           COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/launcher_wine.py"
                   $<TARGET_FILE:zelmora> $<TARGET_FILE:zelmora_stand_in_browser>)
  # The installer, the installed program (migrate, a sale through serve from Linux, Ctrl+C,
  # backup, restore, export) and the uninstaller.
  add_test(NAME windows_installer_smoke
           COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/installer_smoke.py"
                   "${PROJECT_BINARY_DIR}/zelmora-setup-${PROJECT_VERSION}.exe" "${ZELMORA_LINUX_PROGRAM}")
  set_tests_properties(windows_launcher windows_installer_smoke PROPERTIES
                       LABELS windows SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL TRUE)
endif()
