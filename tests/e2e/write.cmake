# radwrite against the simulated radio on a pseudo-terminal.
tq_test(e2e_write_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/write_test.cpp
  LIBS tq_sim tq_data tq_test_sim
  LABELS e2e)
add_dependencies(e2e_write_test radwrite radread)

# radwrite on a real terminal (tmux), against radsim paced; skips without tmux.
tq_test(e2e_write_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/write_tmux_test.cpp
  LIBS tq_data tq_test_support
  LABELS tmux)
add_dependencies(e2e_write_tmux_test radwrite radsim)

# The example file against a radio image worked out by hand: radwrite into
# the simulated radio, radread back.
tq_test(e2e_reference_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reference_test.cpp
  LIBS tq_data tq_test_sim
  LABELS e2e)
add_dependencies(e2e_reference_test radwrite radread)

# radread, radwrite and radmaint on 80x24, 80x25 and 132x43 terminals (tmux).
tq_test(e2e_size_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/size_tmux_test.cpp
  LIBS tq_data tq_test_support
  LABELS tmux)
add_dependencies(e2e_size_tmux_test radread radwrite radmaint radsim)

# Every program's command line: help, version, usage errors, "--".
tq_test(e2e_cmdline_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp
  LIBS tq_data tq_test_support
  LABELS e2e)
add_dependencies(e2e_cmdline_test radread radwrite radprint radmaint radsim radtext)

# cmake --install into a folder, and the Debian package through dpkg --root.
tq_test(e2e_install_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp
  LIBS tq_test_support
  LABELS install)
add_dependencies(e2e_install_test radread radwrite radprint radmaint radsim radtext)
