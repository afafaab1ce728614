# Simulated machine sources, and the device helpers both machines share.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/drives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transcript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../failure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../ports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../speaker.cpp
)
