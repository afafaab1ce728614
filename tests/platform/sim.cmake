# Simulated machine tests, and the common platform parts kept with it.
add_executable(platform_sim_tests
  ${CMAKE_CURRENT_LIST_DIR}/sim_common_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_machine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_modem_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_scenario_test.cpp
)
target_link_libraries(platform_sim_tests PRIVATE platform_sim test_support GTest::gtest_main)
gtest_discover_tests(platform_sim_tests)

# The simulated day benchmark: built on request, never run by ctest.
if(TELVIGIL_BENCHMARKS)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(platform_sim_benchmark ${CMAKE_CURRENT_LIST_DIR}/sim_benchmark.cpp)
    target_link_libraries(platform_sim_benchmark PRIVATE platform_sim benchmark::benchmark)
  endif()
endif()
