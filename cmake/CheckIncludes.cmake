# cmake -DFOLDERS=<folder;...> -DFORBIDDEN=<include prefix> -DWHY=<text> -P CheckIncludes.cmake
#
# Fails when a header or source below FOLDERS includes a file whose include
# path begins with FORBIDDEN, naming each such file and its include line.
# Dependencies that the include path cannot keep out (the simulated board
# lives in the board library that the print module links) are held this way.
cmake_minimum_required(VERSION 3.16)

if(NOT FOLDERS OR NOT FORBIDDEN)
  message(FATAL_ERROR "CheckIncludes: FOLDERS and FORBIDDEN are required")
endif()
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" _prefix "${FORBIDDEN}")
set(_found "")
foreach(_folder IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY ${_folder})
    message(FATAL_ERROR "CheckIncludes: no folder ${_folder}")
  endif()
  file(GLOB_RECURSE _files ${_folder}/*.h ${_folder}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${_prefix}")
    foreach(_line IN LISTS _lines)
      string(STRIP "${_line}" _line)
      list(APPEND _found "${_file}: ${_line}")
    endforeach()
  endforeach()
endforeach()
if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "Includes of ${FORBIDDEN} (${WHY}):\n  ${_text}")
endif()
