# Project warnings, applied per target so that system headers stay quiet.
function(vx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Woverloaded-virtual -Wno-unused-parameter)
endfunction()

# A library made of every source below its folder.
function(vx_add_library target)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    # An empty folder still yields a linkable target.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_stub} "int vx_placeholder_${target} = 0;\n")
    set(_src ${_stub})
  endif()
  add_library(${target} SHARED ${_src})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  vx_warnings(${target})
endfunction()
