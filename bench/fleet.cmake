# radfleet as a whole process against four simulated radios at 9600 baud at
# once, against one radio alone.
add_executable(bench_fleet ${CMAKE_CURRENT_LIST_DIR}/fleet_bench.cpp)
target_link_libraries(bench_fleet PRIVATE tq_sim tq_data benchmark::benchmark_main)
target_compile_definitions(bench_fleet PRIVATE
  TQ_RADFLEET_PATH="$<TARGET_FILE:radfleet>"
  TQ_RADWRITE_PATH="$<TARGET_FILE:radwrite>"
  TQ_EXAMPLE_PATH="${CMAKE_SOURCE_DIR}/examples/vhf_system.tqp")
add_dependencies(bench_fleet radfleet radwrite)
