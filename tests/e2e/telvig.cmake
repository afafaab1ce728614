# Whole TELVIG runs: on the simulated machine, and in tmux on a real
# terminal with a simulated line (label "terminal"; skipped without tmux).
add_test(NAME e2e_telvig_sim
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/telvig_sim.sh $<TARGET_FILE:telvig>)
set_tests_properties(e2e_telvig_sim PROPERTIES TIMEOUT 300)
add_test(NAME e2e_telvig_terminal
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/telvig_tmux.sh $<TARGET_FILE:telvig>)
set_tests_properties(e2e_telvig_terminal PROPERTIES TIMEOUT 180 LABELS terminal SKIP_RETURN_CODE 77)
add_test(NAME e2e_telvig_lost_port
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/telvig_pty.sh $<TARGET_FILE:telvig>)
set_tests_properties(e2e_telvig_lost_port PROPERTIES TIMEOUT 180 LABELS terminal SKIP_RETURN_CODE 77)
add_test(NAME e2e_telvig_reports_terminal
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/telvig_reports_tmux.sh $<TARGET_FILE:telvig>)
set_tests_properties(e2e_telvig_reports_terminal PROPERTIES TIMEOUT 180 LABELS terminal SKIP_RETURN_CODE 77)
