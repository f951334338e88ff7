# cmake --install puts in place: libQuorvel.so with the print module and host
# libraries it needs (lib/, found through $ORIGIN), the public header
# (include/Quorvel/), the C header (include/vxmark_c.h), a package
# configuration (lib/cmake/Quorvel/) and a pkg-config file (lib/pkgconfig/
# quorvel.pc), so a client writes find_package(Quorvel) and links
# Quorvel::Quorvel (or Quorvel::vxmark_c for C alone), or uses
# pkg-config --cflags --libs quorvel.
#
# The configuration is written by hand rather than exported: only the public
# library is a target of the package; its private libraries are loaded
# through its own run path and never seen by the client.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(_quorvel_runtime vxcore vxlaser vxdoc vxapp vxprint)
set_target_properties(Quorvel ${_quorvel_runtime} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS Quorvel ${_quorvel_runtime}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  NAMELINK_SKIP)
install(TARGETS Quorvel
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  NAMELINK_ONLY)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/Quorvel/Quorvel.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Quorvel)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/vxmark_c.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The pkg-config file finds the prefix from its own place, so that the
# installed tree may move.
set(_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QUORVEL_PC_TO_PREFIX /root/${_pc_dir} /root)
string(REGEX REPLACE "/$" "" QUORVEL_PC_TO_PREFIX "${QUORVEL_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quorvel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvel.pc DESTINATION ${_pc_dir})

set(QUORVEL_LIBRARY_FILE "libQuorvel.so.${PROJECT_VERSION_MAJOR}")
set(QUORVEL_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuorvelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/QuorvelConfig.cmake
  INSTALL_DESTINATION ${QUORVEL_CONFIG_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QuorvelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/QuorvelConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/QuorvelConfigVersion.cmake
  DESTINATION ${QUORVEL_CONFIG_DIR})
