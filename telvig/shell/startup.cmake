# Start-up, command line, help screen and failure handler; the telvig program.
add_library(telvig_startup STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
target_link_libraries(telvig_startup PUBLIC telvig_config ui platform)

# The screens the program hands over to live in other libraries of this
# folder: their lists add them with list(APPEND TELVIG_PROGRAM_LIBRARIES ...).
add_executable(telvig ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(telvig PRIVATE ${TELVIG_PROGRAM_LIBRARIES} telvig_startup)
