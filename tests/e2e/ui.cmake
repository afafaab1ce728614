# The toolkit on the real terminal: a small program in tmux, clicked and typed at.
add_executable(ui_demo ${CMAKE_CURRENT_LIST_DIR}/ui_demo.cpp)
target_link_libraries(ui_demo PRIVATE ui platform)
set_target_properties(ui_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_test(NAME ui_terminal
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/ui_tmux.sh $<TARGET_FILE:ui_demo>)
set_tests_properties(ui_terminal PROPERTIES LABELS terminal SKIP_RETURN_CODE 77 TIMEOUT 90)
