# The monitoring engine: modem layer, call measurement, features, call log.
# Its two messages of its own (a missing port, a past abort time) are drawn
# with the toolkit's text primitives.
add_library(telvig_monitor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/call_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_speaker.cpp
)
target_link_libraries(telvig_monitor PUBLIC telvig_config ui platform)
