# Whole SETUPWZ runs: on the simulated machine (with TELVIG reading what it
# wrote), and in tmux on a real terminal (label "terminal"; skipped without
# tmux).
add_test(NAME e2e_setupwz_sim
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setupwz_sim.sh $<TARGET_FILE:setupwz> $<TARGET_FILE:telvig>)
set_tests_properties(e2e_setupwz_sim PROPERTIES TIMEOUT 120)
add_test(NAME e2e_setupwz_terminal
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setupwz_tmux.sh $<TARGET_FILE:setupwz>)
set_tests_properties(e2e_setupwz_terminal PROPERTIES TIMEOUT 90 LABELS terminal SKIP_RETURN_CODE 77)
# A COM port this user may not open: passed over, and named at the end.
add_test(NAME e2e_setupwz_denied_port
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setupwz_denied_tmux.sh $<TARGET_FILE:setupwz>)
set_tests_properties(e2e_setupwz_denied_port PROPERTIES TIMEOUT 90 LABELS terminal SKIP_RETURN_CODE 77)
