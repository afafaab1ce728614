# ringhold in the background on the real machine, with a harmless restart
# command and a simulated line; the restart after a call on the simulated
# machine (on the real clock it takes a minute of wake-ups).
add_test(NAME e2e_ringhold_background
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ringhold_background.sh $<TARGET_FILE:ringhold>)
add_test(NAME e2e_ringhold_wake_on_second_run
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ringhold_wake.sh $<TARGET_FILE:ringhold>)
add_test(NAME e2e_ringhold_restart_after_call
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ringhold_restart.sh $<TARGET_FILE:ringhold>)
add_test(NAME e2e_ringhold_restart_fails
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ringhold_restart_failed.sh $<TARGET_FILE:ringhold>)
set_tests_properties(e2e_ringhold_background PROPERTIES TIMEOUT 60)
set_tests_properties(e2e_ringhold_wake_on_second_run PROPERTIES TIMEOUT 60)
set_tests_properties(e2e_ringhold_restart_after_call PROPERTIES TIMEOUT 30)
set_tests_properties(e2e_ringhold_restart_fails PROPERTIES TIMEOUT 60)
