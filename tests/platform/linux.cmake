# Linux machine tests, and the common platform parts kept with it.
add_executable(platform_linux_tests
  ${CMAKE_CURRENT_LIST_DIR}/cp437_glyphs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_background_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_wildcard_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_posix_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_drives_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_mouse_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_port_map_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_serial_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_serial_devices_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_system_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_terminal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_trace_test.cpp
)
target_link_libraries(platform_linux_tests PRIVATE platform_linux platform_sim test_support GTest::gtest_main)
gtest_discover_tests(platform_linux_tests)
