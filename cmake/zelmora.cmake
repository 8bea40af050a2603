# zelmora_library(<name> [DEPS ...] [EXCLUDE <regex>])
#   One static library per folder, from every *.cpp in it (recursively) that is not
#   a test (*_test.cpp), a benchmark (*_bench.cpp) or excluded. Its tests, when any,
#   become one GoogleTest binary <name>_tests registered with CTest.
#   Files named *_native.cpp / *_openssl.cpp are left out of the em++ core build;
#   files named *_web.cpp (the in-page seams) are built only by em++; files named
#   *_windows.cpp (the Windows seams) only for Windows, where *_openssl.cpp and the
#   native files matching WINDOWS_EXCLUDE (those a *_windows.cpp replaces) are left out.
#   On Windows each test binary is one CTest test run under Wine (starting Wine once per
#   test case would cost more than the tests), labelled "windows".
set(ZELMORA_WINDOWS_TEST_SUITES domain storage services api api_remote transport)

function(zelmora_library name)
  cmake_parse_arguments(ZL "" "" "DEPS;TEST_DEPS;EXCLUDE;WINDOWS_EXCLUDE" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(sources "")
  set(tests "")
  set(windows_exclude "${ZL_WINDOWS_EXCLUDE}")
  if(windows_exclude STREQUAL "")
    set(windows_exclude "^$")  # matches no file
  endif()
  foreach(src IN LISTS all_sources)
    file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${src}")
    if(ZL_EXCLUDE AND rel MATCHES "${ZL_EXCLUDE}")
      continue()
    endif()
    if(rel MATCHES "_test\\.cpp$")
      list(APPEND tests "${src}")
    elseif(rel MATCHES "_bench\\.cpp$" OR rel MATCHES "(^|/)testing/")
      # benchmarks live in bench/; test helpers go with the tests
      if(rel MATCHES "(^|/)testing/")
        list(APPEND test_support "${src}")
      endif()
    elseif(ZELMORA_CORE_ONLY AND rel MATCHES "_(native|openssl)\\.cpp$")
      continue()
    elseif(NOT EMSCRIPTEN AND rel MATCHES "_web\\.cpp$")
      continue()
    elseif(NOT WIN32 AND rel MATCHES "_windows\\.cpp$")
      continue()
    elseif(WIN32 AND rel MATCHES "_openssl\\.cpp$")
      continue()
    elseif(WIN32 AND rel MATCHES "${windows_exclude}")
      continue()
    else()
      list(APPEND sources "${src}")
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ZL_DEPS})
  target_compile_options(${name} PRIVATE ${ZELMORA_WARNINGS})
  if(ZELMORA_PCH AND NOT ZELMORA_CORE_ONLY)
    target_precompile_headers(${name} PRIVATE <nlohmann/json.hpp> <string> <vector> <map> <optional>)
    # The precompiled header needs the JSON headers even where the library does not (on
    # Linux they are in /usr/include anyway; elsewhere in a private folder).
    target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
  endif()
  if(test_support AND NOT ZELMORA_CORE_ONLY)
    add_library(${name}_testing STATIC ${test_support})
    target_link_libraries(${name}_testing PUBLIC ${name} GTest::gtest ${ZL_TEST_DEPS})
  endif()
  # On Windows: the suites of the core and its seams (the HTTP server's own suites are
  # Linux-only: they drive it with POSIX sockets and signals).
  if(WIN32 AND NOT name IN_LIST ZELMORA_WINDOWS_TEST_SUITES)
    set(tests "")
  endif()
  if(tests AND ZELMORA_TESTS AND NOT ZELMORA_CORE_ONLY)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ZL_TEST_DEPS} GTest::gtest_main GTest::gmock)
    if(test_support)
      target_link_libraries(${name}_tests PRIVATE ${name}_testing)
    endif()
    target_compile_options(${name}_tests PRIVATE ${ZELMORA_WARNINGS})
    if(ZELMORA_PCH)
      target_precompile_headers(${name}_tests PRIVATE <nlohmann/json.hpp> <gtest/gtest.h>)
      target_link_libraries(${name}_tests PRIVATE nlohmann_json::nlohmann_json)
    endif()
    if(WIN32)
      add_test(NAME windows_${name}_tests COMMAND ${name}_tests)
      set_tests_properties(windows_${name}_tests PROPERTIES LABELS windows TIMEOUT 1200
                           ENVIRONMENT "ZELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    else()
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                           PROPERTIES ENVIRONMENT "ZELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endif()
  endif()
endfunction()
