# The monitoring engine: modem layer, call measurement, features, call log.
# It never draws: the shell shows what it returns.
add_library(telvig_monitor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/abort_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/answer_beep_hangup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forwarding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_speaker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/three_way.cpp
)
target_link_libraries(telvig_monitor PUBLIC telvig_config platform)
