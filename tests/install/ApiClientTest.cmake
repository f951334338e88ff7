# The marking API as a client uses it: install the library into a fresh
# prefix, build examples/api-client against the installed package alone, run
# it on the instant simulated board with a serial document, and check what it
# printed and what was marked (the serial the document was saved with).
#
#   cmake -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DCXX= -DBUILD_TYPE=
#         [-DSANITIZE=address|thread] [-DSHIM=file.cpp] -P ApiClientTest.cmake
cmake_minimum_required(VERSION 3.19)

include(${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake)
install_prefix(lib/libQuorvel.so include/Quorvel/Quorvel.h lib/cmake/Quorvel/QuorvelConfig.cmake)

# The client is built with the library's sanitizer, as a program linking a
# sanitized library must be.
set(flags "")
set(extra "")
if(SANITIZE STREQUAL "address")
  set(flags "-fsanitize=address,undefined -fno-omit-frame-pointer")
elseif(SANITIZE STREQUAL "thread")
  set(flags "-fsanitize=thread")
  set(extra ${SHIM})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/api-client -B ${WORK_DIR}/client -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}" "-DAPI_CLIENT_EXTRA_SOURCES=${extra}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/client)

set(home ${WORK_DIR}/home)
file(MAKE_DIRECTORY ${home})
file(WRITE ${home}/board.json "{\"timeFactor\": 0}\n")
# Continuous marking with a print count total of 3: the board itself stops
# at three, so the count is exact however fast the instant board runs.
set(doc ${WORK_DIR}/serial-plate.vxdoc)
file(READ ${SOURCE_DIR}/examples/serial-plate.vxdoc json)
string(JSON json SET "${json}" document printMode staticParams mode 2)
string(JSON json SET "${json}" document printCount total 3)
file(WRITE ${doc} "${json}")

execute_process(COMMAND ${CMAKE_COMMAND} -E env VX_HOME=${home} QT_QPA_PLATFORM=offscreen
                        ${WORK_DIR}/client/api-client ${doc} --set serial=LOT7- --count 3
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
message(STATUS "api-client printed:\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "api-client exited with ${rc}\n${err}")
endif()
foreach(line "init: 0" "open: 0" "entities: serial, code, logo" "set serial: ok, text now 'LOT7-0001'"
        "start: 0" "finished 1: count 1" "finished 2: count 2" "finished 3: count 3" "done: 3 marks")
  string(FIND "${out}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "api-client did not print '${line}'")
  endif()
endforeach()
string(FIND "${out}" "finished 4" extra_mark)
if(NOT extra_mark LESS 0)
  message(FATAL_ERROR "api-client reported more than 3 marks")
endif()

# Three marks from serial 1: the document was saved with the next serial, 4,
# its finished count 3, and the text set through the API.
file(READ ${doc} json)
string(JSON fixed GET "${json}" entities 0 segments 0 text)
string(JSON current GET "${json}" entities 0 segments 1 current)
string(JSON finished GET "${json}" document printCount finishedCount)
if(NOT fixed STREQUAL "LOT7-" OR NOT current EQUAL 4 OR NOT finished EQUAL 3)
  message(FATAL_ERROR "saved document: text '${fixed}', next serial ${current}, finished ${finished} "
                      "(expected 'LOT7-', 4, 3)")
endif()
