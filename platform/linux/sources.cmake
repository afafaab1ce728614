# Linux machine sources, and the common sources this folder's owner keeps.
target_sources(platform PRIVATE
  screen.cpp
  files.cpp
  posix_files.cpp
  linux/input_decoder.cpp
  linux/linux.cpp
  linux/serial.cpp
  linux/system.cpp
  linux/terminal.cpp
)
