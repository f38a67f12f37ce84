# tq_program(NAME SOURCES... LIBS ...) - a program of the suite, built into bin/
# and installed into bin/.
function(tq_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TQ_BIN_DIR})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# tq_test(NAME [PG] SOURCES... LIBS ... [LABELS ...]) - one GoogleTest binary; every
# test case becomes a CTest test. The tests find the programs and fixtures
# through the environment variable TQ_BIN_DIR (build's bin/) and the compile
# definitions TQ_TEST_BIN_DIR, TQ_TEST_SOURCE_DIR and TQ_TEST_BUILD_DIR.
function(tq_test name)
  cmake_parse_arguments(T "PG" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # Every test binary keeps what its programs save in a home of its own.
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/test_home.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TQ_TEST_BIN_DIR="${TQ_BIN_DIR}"
    TQ_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TQ_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  # Discovery flattens list-valued properties, so several labels travel as
  # one ("maint,tmux"); ctest -L takes a pattern and still finds each.
  string(JOIN "," T_LABELS ${T_LABELS})
  # Test discovery flattens list-valued properties, so the environment holds
  # one variable only.
  # PG: the run's PostgreSQL server is started before the binary's tests.
  set(fixtures "")
  if(T_PG)
    set(fixtures FIXTURES_REQUIRED pg)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${T_LABELS}"
      ENVIRONMENT "TQ_BIN_DIR=${TQ_BIN_DIR}"
      # A test that waits out a radio's time-outs runs 100 s or more of
      # wall time, whatever the machine; the limit leaves a slow one room.
      TIMEOUT 300
      ${fixtures})
endfunction()

# tq_below_screen(TARGET) - TARGET is a library under the programs' screens:
# it reports and never shows, so it links no screen, terminal or curses.
function(tq_below_screen target)
  tq_forbid_links(${target} tq_screen tq_platform_term ncursesw ncurses curses)
endfunction()

# tq_forbid_links(TARGET FORBIDDEN...) - stops the configuration when TARGET
# links any of FORBIDDEN (targets or library names such as ncursesw),
# directly or through the libraries it links. Lower layers never reach up.
function(tq_forbid_links target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(libs ${current} INTERFACE_LINK_LIBRARIES)
    get_target_property(direct ${current} LINK_LIBRARIES)
    foreach(lib IN LISTS libs direct)
      if(NOT lib OR lib MATCHES "-NOTFOUND$")
        continue()
      endif()
      foreach(bad ${ARGN})
        if(lib STREQUAL bad OR lib MATCHES "(^|/|lib)${bad}")
          message(FATAL_ERROR "${target} must not link ${bad} (it reaches it through ${current})")
        endif()
      endforeach()
      list(APPEND pending ${lib})
    endforeach()
  endwhile()
endfunction()
