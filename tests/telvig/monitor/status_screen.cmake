# tests/telvig/monitor: the monitoring status screen.
add_executable(telvig_status_screen_tests
  ${CMAKE_CURRENT_LIST_DIR}/status_screen_test.cpp
)
target_link_libraries(telvig_status_screen_tests PRIVATE telvig_status_screen platform_sim GTest::gtest_main)
gtest_discover_tests(telvig_status_screen_tests)
