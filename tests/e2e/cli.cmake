# The programs from the shell: --help, --version, no terminal, unattended.
add_executable(e2e_cli_test ${CMAKE_CURRENT_LIST_DIR}/cli_test.cpp)
target_link_libraries(e2e_cli_test PRIVATE SQLite::SQLite3 GTest::gtest_main)
target_compile_definitions(e2e_cli_test PRIVATE TELVIGIL_BIN_DIR="${CMAKE_BINARY_DIR}"
                                               TELVIGIL_VERSION="${PROJECT_VERSION}"
                                               TELVIGIL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(e2e_cli_test ${TELVIGIL_INSTALLED_PROGRAMS})
gtest_discover_tests(e2e_cli_test)

# What `cmake --install` and the Debian package hold, and the manual pages.
add_test(NAME e2e_install
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install.sh ${CMAKE_BINARY_DIR} ${TELVIGIL_INSTALLED_PROGRAMS})
set_tests_properties(e2e_install PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)

# Every table case has a readable name: no case listed as a dump of its bytes.
add_test(NAME e2e_readable_case_names
  COMMAND sh -c "cd '${CMAKE_BINARY_DIR}' && ! '${CMAKE_CTEST_COMMAND}' -N | grep 'byte object'")
