# Layers: a library's headers are reachable only through its target.
#
# No target has the source root on its include path. Each layer stages the
# headers of its folder (links to them) under build/layers/<target>/<folder>/
# and publishes that directory, so "line/config.h" is found only by code that
# links `line`. An include that reaches up a layer, or into a layer the
# target does not link, fails to build.

# telvigil_headers(<target> <folder>...): publish the headers directly in
# each folder (not in its subfolders, which are layers of their own).
function(telvigil_headers target)
  set(stage ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(folder ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    file(MAKE_DIRECTORY ${stage}/${folder})
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${stage}/${folder}/${name} SYMBOLIC)
    endforeach()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${stage})
  else()
    target_include_directories(${target} PUBLIC ${stage})
  endif()
endfunction()
