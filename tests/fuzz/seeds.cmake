# The seed corpus generator, built in the ordinary trees (not run by the
# tests): build/tests/make_fuzz_seeds tests/fuzz/corpus
add_executable(make_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/make_seeds.cpp)
target_link_libraries(make_fuzz_seeds PRIVATE tq_examples tq_writer tq_data)
