# tests/telvig/monitor: the monitoring engine.
add_executable(telvig_monitor_engine_tests
  ${CMAKE_CURRENT_LIST_DIR}/engine_log_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_loop_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_forwarding_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_features_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_abort_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_log_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_line_sources_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_events_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_screening_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_measure_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_journal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_caller_id_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_history_test.cpp
)
target_link_libraries(telvig_monitor_engine_tests PRIVATE telvig_monitor platform_sim platform_linux test_support GTest::gmock GTest::gtest_main)
gtest_discover_tests(telvig_monitor_engine_tests)

# Benchmarks on the real clock, a simulated line beside the Linux serial
# path on a fake modem (not run by CTest).
if(TELVIGIL_BENCHMARKS)
  add_executable(telvig_monitor_bench ${CMAKE_CURRENT_LIST_DIR}/bench_monitor.cpp)
  target_link_libraries(telvig_monitor_bench PRIVATE telvig_monitor platform_linux platform_sim fake_modem)
  add_dependencies(telvig_monitor_bench telvigil_fake_lines)
  target_compile_definitions(telvig_monitor_bench PRIVATE
    TELVIGIL_FAKE_LINES_LIBRARY="$<TARGET_FILE:telvigil_fake_lines>")
endif()
