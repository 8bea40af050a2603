# The shop generator (bench_shop: catalog and ledger; bench_sales: patients and sales).
# Part of every full build, not only of the benchmarks: `zelmora db generate` and the
# search equivalence test use it too.
add_library(bench_shop STATIC "${CMAKE_CURRENT_LIST_DIR}/generate_shop.cpp")
target_include_directories(bench_shop PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_shop PUBLIC storage domain SQLite::SQLite3)
target_compile_options(bench_shop PRIVATE ${ZELMORA_WARNINGS})

add_library(bench_sales STATIC "${CMAKE_CURRENT_LIST_DIR}/generate_sales.cpp")
target_link_libraries(bench_sales PUBLIC bench_shop)
target_compile_options(bench_sales PRIVATE ${ZELMORA_WARNINGS})

# The indexed searches give exactly the rows of the plain scans, on a generated shop,
# for a few hundred random queries and again after writes; the reports give the sums of
# plain SQL queries on a generated shop.
if(ZELMORA_TESTS AND NOT WIN32)
  add_executable(bench_tests "${CMAKE_CURRENT_LIST_DIR}/search_equivalence_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/reports_equivalence_test.cpp")
  target_link_libraries(bench_tests PRIVATE bench_sales services storage_testing GTest::gtest_main)
  target_compile_options(bench_tests PRIVATE ${ZELMORA_WARNINGS})
  gtest_discover_tests(bench_tests DISCOVERY_MODE PRE_TEST)
endif()
