# Start-up, command line, help screen and failure handler.
add_executable(telvig_startup_tests
  ${CMAKE_CURRENT_LIST_DIR}/startup_command_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_program_test.cpp
)
target_link_libraries(telvig_startup_tests PRIVATE telvig_startup GTest::gtest_main)
gtest_discover_tests(telvig_startup_tests)
