# The configuration menu, the schedule editor, ring pattern timing and the
# modem search.
add_library(telvig_config_screens STATIC
  ${CMAKE_CURRENT_LIST_DIR}/config_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_ring_timing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_schedule_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_message.cpp
)
target_link_libraries(telvig_config_screens PUBLIC telvig_monitor telvig_config ui platform)
list(APPEND TELVIG_PROGRAM_LIBRARIES telvig_config_screens)
