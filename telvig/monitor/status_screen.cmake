# The monitoring status screen: frame, clock box and the status panels as
# toolkit buttons (the engine's StatusPanels sink).
add_library(telvig_status_screen STATIC
  ${CMAKE_CURRENT_LIST_DIR}/status_screen.cpp)
target_link_libraries(telvig_status_screen PUBLIC ui)
