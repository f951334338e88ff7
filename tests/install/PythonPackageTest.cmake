# The Python package as a user installs it: pip install ./python into a
# fresh virtual environment (offline: the system's setuptools, no build
# isolation), then the example run from outside the source tree marks 3
# parts of a serial document on the instant simulated board.
#
#   VXMARK_LIBRARY=libQuorvel.so cmake -DPYTHON= -DSOURCE_DIR= -DWORK_DIR= -P PythonPackageTest.cmake
cmake_minimum_required(VERSION 3.19)

include(${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# pip builds in a copy, so that the source tree gets no build folder.
file(COPY ${SOURCE_DIR}/python DESTINATION ${WORK_DIR})
run(${PYTHON} -m venv --system-site-packages ${WORK_DIR}/venv)
run(${WORK_DIR}/venv/bin/pip install --no-build-isolation --no-index --quiet ${WORK_DIR}/python)

set(home ${WORK_DIR}/home)
file(MAKE_DIRECTORY ${home})
file(WRITE ${home}/board.json "{\"timeFactor\": 0}\n")
set(doc ${WORK_DIR}/serial-plate.vxdoc)
file(READ ${SOURCE_DIR}/examples/serial-plate.vxdoc json)
file(WRITE ${doc} "${json}")

# From the work folder: the package comes from the environment, not the tree.
execute_process(COMMAND ${CMAKE_COMMAND} -E env VX_HOME=${home}
                        ${WORK_DIR}/venv/bin/python ${SOURCE_DIR}/python/examples/mark_three.py ${doc} LOT7-
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
message(STATUS "mark_three.py printed:\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mark_three.py exited with ${rc}\n${err}")
endif()
foreach(line "entities: serial, code, logo" "part 1: LOT7-0001 | SN0001" "part 2: LOT7-0002 | SN0002"
             "part 3: LOT7-0003 | SN0003" "finished count: ")
  string(FIND "${out}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "mark_three.py did not print '${line}'")
  endif()
endforeach()
