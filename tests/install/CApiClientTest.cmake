# The plain C interface as a C client uses it: install the library into a
# fresh prefix, compile tests/capi/vxm_client.c as C with the flags of the
# installed pkg-config file (and once more through the installed CMake
# package), then
#   MODE=run:  mark 5 parts of a serial document and check the contents the
#              finish callbacks carried against the history file (sqlite3);
#   MODE=edge: every function with NULL, short buffers, bad UTF-8, before
#              init and after shutdown (the program's own table of rows).
#
#   cmake -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DCC= -DMODE=run|edge
#         [-DSANITIZE=address|thread] [-DPRELOAD=libvx_tsan_qtmutex.so] -P CApiClientTest.cmake
# (PRELOAD: under TSan, the test suite's Qt mutex shim, preloaded into the
# C program, which cannot compile the C++ shim itself.)
cmake_minimum_required(VERSION 3.19)

include(${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake)
install_prefix(include/vxmark_c.h lib/pkgconfig/quorvel.pc)

set(flags "")
if(SANITIZE STREQUAL "address")
  set(flags -fsanitize=address,undefined -fno-omit-frame-pointer)
elseif(SANITIZE STREQUAL "thread")
  set(flags -fsanitize=thread)
endif()

# pkg-config, as a Makefile of a cell computer's program would use it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
                        pkg-config --cflags --libs quorvel
                OUTPUT_VARIABLE pc RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find quorvel in ${prefix}/lib/pkgconfig")
endif()
separate_arguments(pc UNIX_COMMAND "${pc}")
set(client ${WORK_DIR}/vxm_client)
run(${CC} -std=c99 -Wall -Wextra -Werror -pedantic -x c ${SOURCE_DIR}/tests/capi/vxm_client.c ${flags} ${pc}
    -Wl,-rpath,${prefix}/lib -o ${client})

# The installed CMake package offers the C interface too.
set(cmake_client ${WORK_DIR}/cmake-client)
file(WRITE ${cmake_client}/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.16)\nproject(vxm_client LANGUAGES C)\n"
  "find_package(Quorvel 0.1 REQUIRED)\nset(CMAKE_C_STANDARD 99)\n"
  "add_executable(vxm_client ${SOURCE_DIR}/tests/capi/vxm_client.c)\n"
  "target_link_libraries(vxm_client PRIVATE Quorvel::vxmark_c)\n")
list(JOIN flags " " flag_text)
run(${CMAKE_COMMAND} -S ${cmake_client} -B ${cmake_client}/build -G ${GENERATOR} -DCMAKE_C_COMPILER=${CC}
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_C_FLAGS=${flag_text}" "-DCMAKE_EXE_LINKER_FLAGS=${flag_text}")
run(${CMAKE_COMMAND} --build ${cmake_client}/build)

set(home ${WORK_DIR}/home)
file(MAKE_DIRECTORY ${home})
file(WRITE ${home}/board.json "{\"timeFactor\": 0}\n")
# Continuous marking with a print count total of 5: the board stops at five.
set(doc ${WORK_DIR}/serial-plate.vxdoc)
file(READ ${SOURCE_DIR}/examples/serial-plate.vxdoc json)
string(JSON json SET "${json}" document printMode staticParams mode 2)
string(JSON json SET "${json}" document printCount total 5)
file(WRITE ${doc} "${json}")

set(preload "")
if(PRELOAD)
  set(preload LD_PRELOAD=${PRELOAD})
endif()
function(client)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VX_HOME=${home} QT_QPA_PLATFORM=offscreen ${preload} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  message(STATUS "${ARGN} printed:\n${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "edge")
  client(${client} edge ${doc})
  client(${cmake_client}/build/vxm_client edge ${doc})
  return()
endif()

client(${client} run ${doc} LOT7-)
string(REGEX MATCHALL "mark [0-9]+: [^\n]*" marks "${out}")
list(LENGTH marks n)
if(NOT n EQUAL 5)
  message(FATAL_ERROR "the finish callback was called ${n} times, not 5")
endif()
set(serials "")
set(expected_number 1)
foreach(line IN LISTS marks)
  if(NOT line MATCHES "^mark ([0-9]+): (LOT7-[0-9]+) \\| SN[0-9]+( \\| [^\n]*)? \\(result 0\\)$"
     OR NOT CMAKE_MATCH_1 EQUAL expected_number)
    message(FATAL_ERROR "not the mark ${expected_number} with serial, code and result 0: '${line}'")
  endif()
  list(APPEND serials ${CMAKE_MATCH_2})
  math(EXPR expected_number "${expected_number} + 1")
endforeach()
foreach(line "text now 'LOT7-0001'" "done: 5 marks, finished 5, run 5 of 5" "history rows of 'LOT7-0001': 1")
  string(FIND "${out}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the client did not print '${line}'")
  endif()
endforeach()

# The history file holds exactly the contents the callbacks reported, in order.
execute_process(COMMAND sqlite3 ${home}/historyrecord/serial-plate.db3 "SELECT content FROM markLog ORDER BY id"
                OUTPUT_VARIABLE rows RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 cannot read ${home}/historyrecord/serial-plate.db3")
endif()
string(REPLACE "\n" ";" rows "${rows}")
if(NOT rows STREQUAL serials)
  message(FATAL_ERROR "history rows '${rows}' differ from the marked contents '${serials}'")
endif()
