# cmake -DFOLDERS=<folder;...> -DLIMIT=<lines> [-DEXEMPT=<file;...>] -P CheckFileLengths.cmake
#
# Fails when a header or source below FOLDERS is longer than LIMIT lines,
# naming each such file and its length, so that a file is split along a seam
# before it grows past reading. An EXEMPT file (a path relative to the
# folders' common root, ROOT) is let through while it is still too long and
# fails the check once it is not, so that an exemption does not outlive its
# reason.
cmake_minimum_required(VERSION 3.16)

if(NOT FOLDERS OR NOT LIMIT OR NOT ROOT)
  message(FATAL_ERROR "CheckFileLengths: FOLDERS, LIMIT and ROOT are required")
endif()
set(_over "")
set(_exempt_over "")
foreach(_folder IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY ${_folder})
    message(FATAL_ERROR "CheckFileLengths: no folder ${_folder}")
  endif()
  file(GLOB_RECURSE _files ${_folder}/*.h ${_folder}/*.cpp ${_folder}/*.c)
  foreach(_file IN LISTS _files)
    file(READ ${_file} _text)
    # wc -l counts: one line per newline.
    string(REGEX REPLACE "[^\n]" "" _newlines "${_text}")
    string(LENGTH "${_newlines}" _count)
    file(RELATIVE_PATH _name ${ROOT} ${_file})
    if(_count GREATER LIMIT)
      if(_name IN_LIST EXEMPT)
        list(APPEND _exempt_over ${_name})
      else()
        list(APPEND _over "${_name}: ${_count} lines")
      endif()
    endif()
  endforeach()
endforeach()
foreach(_name IN LISTS EXEMPT)
  if(NOT _name IN_LIST _exempt_over)
    list(APPEND _over "${_name}: exempt but no longer over ${LIMIT} lines, drop its exemption")
  endif()
endforeach()
if(_over)
  list(JOIN _over "\n  " _text)
  message(FATAL_ERROR "Files over ${LIMIT} lines:\n  ${_text}")
endif()
