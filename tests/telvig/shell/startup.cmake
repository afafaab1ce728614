# Start-up, command line, help screen and failure handler.
add_executable(telvig_startup_tests
  ${CMAKE_CURRENT_LIST_DIR}/startup_command_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_program_test.cpp
)
target_link_libraries(telvig_startup_tests PRIVATE telvig_startup platform_sim test_support GTest::gtest_main)
gtest_discover_tests(telvig_startup_tests)

# The built program, on the simulated machine and on a terminal in tmux.
add_test(NAME StartupProgramE2E.Sim
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/startup_program_e2e.sh $<TARGET_FILE:telvig> sim)
add_test(NAME StartupProgramE2E.Tmux
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/startup_program_e2e.sh $<TARGET_FILE:telvig> tmux)
set_tests_properties(StartupProgramE2E.Tmux PROPERTIES LABELS terminal SKIP_RETURN_CODE 77)
