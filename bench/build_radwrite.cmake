# radwrite as a whole process against the simulated radio at 9600 baud, and
# the time the backup read adds to it.
add_executable(bench_radwrite ${CMAKE_CURRENT_LIST_DIR}/build_radwrite_bench.cpp)
target_link_libraries(bench_radwrite PRIVATE tq_sim tq_data benchmark::benchmark_main)
target_compile_definitions(bench_radwrite PRIVATE
  TQ_RADWRITE_PATH="$<TARGET_FILE:radwrite>"
  TQ_EXAMPLE_PATH="${CMAKE_SOURCE_DIR}/examples/vhf_system.tqp")
add_dependencies(bench_radwrite radwrite)
