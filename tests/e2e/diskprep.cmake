# DISKPREP on the real terminal in tmux, making a floppy image (label
# "terminal"; skipped without tmux or mtools).
add_test(NAME e2e_diskprep_terminal
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/diskprep_tmux.sh $<TARGET_FILE:diskprep>)
set_tests_properties(e2e_diskprep_terminal PROPERTIES TIMEOUT 120 LABELS terminal SKIP_RETURN_CODE 77)
