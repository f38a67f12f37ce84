# Whole-process wall and CPU time of radread against the simulated radio
# paced at 9600 baud, against the wire time of the characters on the line.
add_executable(bench_read ${CMAKE_CURRENT_LIST_DIR}/read_bench.cpp)
target_link_libraries(bench_read PRIVATE tq_sim tq_data benchmark::benchmark_main)
target_compile_definitions(bench_read PRIVATE TQ_PROGRAM_DIR="${TQ_BIN_DIR}")
add_dependencies(bench_read radread)
