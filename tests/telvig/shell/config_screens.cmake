# The configuration menu, the schedule editor, ring pattern timing and the
# modem search, on the simulated machine.
add_executable(telvig_config_screens_tests
  ${CMAKE_CURRENT_LIST_DIR}/config_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_ring_timing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_schedule_editor_test.cpp
)
target_link_libraries(telvig_config_screens_tests PRIVATE telvig_config_screens platform_sim test_support GTest::gtest_main)
gtest_discover_tests(telvig_config_screens_tests)
