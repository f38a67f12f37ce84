# radmaint: building the calibration personality, and whole service screens
# run in-process against the simulated radio (unpaced) on the headless screen.
add_executable(bench_maint ${CMAKE_CURRENT_LIST_DIR}/maint_bench.cpp)
target_link_libraries(bench_maint PRIVATE tq_maint tq_sim benchmark::benchmark_main)
