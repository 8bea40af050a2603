# Transport benchmarks of the platform (zelmora serve, the desktop scheme, cold start):
# the HTTP client side is this program; bench/transport_bench.sh drives all three.
add_executable(zelmora_transport_bench "${CMAKE_CURRENT_LIST_DIR}/transport_bench.cpp")
target_link_libraries(zelmora_transport_bench PRIVATE PkgConfig::CPP_HTTPLIB Threads::Threads)
target_compile_options(zelmora_transport_bench PRIVATE ${ZELMORA_WARNINGS})
# The script runs the program under test as well.
add_dependencies(zelmora_transport_bench zelmora)

# The same round trip taken apart in one process: HTTP alone, the dispatcher, the hand-over
# to the database worker, the read (bench/transport_breakdown.cpp).
add_executable(zelmora_transport_breakdown "${CMAKE_CURRENT_LIST_DIR}/transport_breakdown.cpp")
target_link_libraries(zelmora_transport_breakdown PRIVATE server api Threads::Threads)
target_compile_options(zelmora_transport_breakdown PRIVATE ${ZELMORA_WARNINGS})
