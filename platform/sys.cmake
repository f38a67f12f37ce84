# tq_platform_sys: monotonic clock, program directory, environment.
add_library(tq_platform_sys STATIC
  ${CMAKE_CURRENT_LIST_DIR}/clock_real.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progdir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/env.cpp)

# Linked into a test, the fake clock's objects take the place of the real
# clock (all its symbols are defined, so clock_real.o is never pulled in).
add_library(tq_platform_clock_fake OBJECT ${CMAKE_CURRENT_LIST_DIR}/clock_fake.cpp)
