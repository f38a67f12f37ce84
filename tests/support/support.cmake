# Helpers shared by the tests that run the programs. tq_test_support: files,
# directories and shell commands (files.h), a private tmux server
# (tmux_session.h), radsim as a process of its own (radsim_process.h), a
# program run with keys and an environment of its own (program_run.h).
# tq_test_sim adds the simulated radio in the test's process (sim_radio.h).
# Test lists included before this one may link them too: target names are
# resolved when the build is generated.
add_library(tq_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radsim_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmux_session.cpp)
target_link_libraries(tq_test_support PUBLIC GTest::gtest)
target_compile_definitions(tq_test_support PRIVATE TQ_TEST_BIN_DIR="${TQ_BIN_DIR}")

add_library(tq_test_sim STATIC ${CMAKE_CURRENT_LIST_DIR}/sim_radio.cpp)
target_link_libraries(tq_test_sim PUBLIC tq_test_support tq_sim)
