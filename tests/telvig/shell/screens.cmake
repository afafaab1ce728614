# tests/telvig/shell: the main menu, the monitoring screen it runs, and the
# bundled demo's files.
add_executable(telvig_screens_tests
  ${CMAKE_CURRENT_LIST_DIR}/screens_demo_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens_event_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens_introduction_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens_main_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens_monitoring_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens_messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_screen_test.cpp
)
target_link_libraries(telvig_screens_tests PRIVATE telvig_screens telvig_startup platform_sim platform_linux test_support GTest::gtest_main)
target_compile_definitions(telvig_screens_tests PRIVATE
  TELVIGIL_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
gtest_discover_tests(telvig_screens_tests)
