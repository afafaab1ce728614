# The main menu, the introduction and their text panels.
add_library(telvig_screens STATIC
  ${CMAKE_CURRENT_LIST_DIR}/introduction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/past_abort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_panels.cpp)
target_link_libraries(telvig_screens PUBLIC telvig_monitor ui)
if(TARGET telvig_config_screens)
  target_link_libraries(telvig_screens PUBLIC telvig_config_screens)
endif()
list(APPEND TELVIG_PROGRAM_LIBRARIES telvig_screens)
