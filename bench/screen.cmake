# Screen layer cost on the headless backend: a full-screen refresh, a
# stand-by message box (what each progress step of a transfer costs), a
# header and key bar paint, and text added to a window.
add_executable(bench_screen ${CMAKE_CURRENT_LIST_DIR}/screen_bench.cpp)
target_link_libraries(bench_screen PRIVATE tq_screen benchmark::benchmark_main)
