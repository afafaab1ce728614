# Whole TELVIG runs: on the simulated machine, and in tmux on a real
# terminal with a simulated line (label "terminal"; skipped without tmux).
add_test(NAME e2e_telvig_sim
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/telvig_sim.sh $<TARGET_FILE:telvig>)
set_tests_properties(e2e_telvig_sim PROPERTIES TIMEOUT 300)

# telvig_terminal_test(NAME SCRIPT TIMEOUT): SCRIPT drives the built telvig
# in tmux; it exits 77 (skipped) where tmux is missing.
function(telvig_terminal_test name script timeout)
  add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${script} $<TARGET_FILE:telvig>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS terminal SKIP_RETURN_CODE 77)
endfunction()

telvig_terminal_test(e2e_telvig_terminal telvig_tmux.sh 180)
telvig_terminal_test(e2e_telvig_lost_port telvig_pty.sh 180)
telvig_terminal_test(e2e_telvig_suspend telvig_suspend.sh 120)
# A hanging event command ended after its 30 s at the main menu (about 40 s).
telvig_terminal_test(e2e_telvig_event_timeout telvig_event_timeout.sh 120)
telvig_terminal_test(e2e_telvig_reports_terminal telvig_reports_tmux.sh 180)
# Caller ID before the first ring and raw, switched on by TELVIG, on the real path.
telvig_terminal_test(e2e_telvig_caller_id_terminal telvig_caller_id_tmux.sh 180)
telvig_terminal_test(e2e_telvig_xterm telvig_xterm.sh 120)
# The demo script for a few seconds in a terminal of 130 x 30.
telvig_terminal_test(e2e_demo demo.sh 120)
# scripts/demo --program setupwz (three ring timings), scripto and diskprep.
add_test(NAME e2e_demo_programs
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo_programs_tmux.sh $<TARGET_FILE:setupwz> $<TARGET_FILE:scripto>
          $<TARGET_FILE:diskprep>)
set_tests_properties(e2e_demo_programs PROPERTIES TIMEOUT 240 LABELS terminal SKIP_RETURN_CODE 77)
# The demo's rounds on the simulated machine, at every second of the minute.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME e2e_demo_rounds
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/demo_rounds.py $<TARGET_FILE:telvig>
            ${CMAKE_SOURCE_DIR}/scripts/demo-schedule ${CMAKE_SOURCE_DIR}/examples)
  set_tests_properties(e2e_demo_rounds PROPERTIES TIMEOUT 300)
endif()
