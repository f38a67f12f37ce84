# The Reconfigure screen: the image side on its own, then the whole screen
# against the simulated radio with scripted keys on the headless screen.
tq_test(maint_recon_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/recon_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recon_decode_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recon_screen_test.cpp
  LIBS tq_maint tq_sim
  LABELS maint)

# A whole session in a real terminal: radmaint under tmux against radsim.
tq_test(maint_recon_tmux_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/recon_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recon_tmux_test.cpp
  LIBS tq_data tq_test_support
  LABELS "maint;tmux")
add_dependencies(maint_recon_tmux_test radmaint radsim tq_help)
