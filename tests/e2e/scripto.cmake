# Whole SCRIPTO runs: tv.sh, as written on the simulated machine, run with
# stand-in programs; and the program in tmux on a real terminal (label
# "terminal"; skipped without tmux).
add_test(NAME e2e_scripto_tv_sh
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scripto_tv_sh.sh $<TARGET_FILE:scripto>)
set_tests_properties(e2e_scripto_tv_sh PROPERTIES TIMEOUT 120)
add_test(NAME e2e_scripto_terminal
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scripto_tmux.sh $<TARGET_FILE:scripto>)
set_tests_properties(e2e_scripto_terminal PROPERTIES TIMEOUT 90 LABELS terminal SKIP_RETURN_CODE 77)
