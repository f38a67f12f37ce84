# What the backup read adds to a radwrite: radwrite with and without it,
# against the simulated radio at 9600 baud.
add_executable(bench_keep ${CMAKE_CURRENT_LIST_DIR}/keep_bench.cpp)
target_link_libraries(bench_keep PRIVATE tq_sim tq_data benchmark::benchmark_main)
target_compile_definitions(bench_keep PRIVATE
  TQ_RADWRITE_PATH="$<TARGET_FILE:radwrite>"
  TQ_EXAMPLE_PATH="${CMAKE_SOURCE_DIR}/examples/vhf_system.tqp")
add_dependencies(bench_keep radwrite)
