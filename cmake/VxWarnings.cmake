option(VX_PCH "Precompile the Qt (and GoogleTest) headers of every target" ON)

# Project warnings, applied per target so that system headers stay quiet,
# and the precompiled common headers that keep builds short on small machines.
function(vx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Woverloaded-virtual -Wno-unused-parameter)
  if(VX_PCH)
    target_precompile_headers(${target} PRIVATE
      <vector> <memory> <functional> <algorithm>
      <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QVector>
      <QtCore/QByteArray> <QtCore/QVariant> <QtCore/QHash> <QtCore/QMap> <QtCore/QSharedPointer>
      <QtCore/QMutex> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
      <QtCore/QPointF> <QtCore/QRectF> <QtGui/QPolygonF> <QtGui/QTransform> <QtGui/QImage>)
    get_target_property(_links ${target} LINK_LIBRARIES)
    if(_links MATCHES "gtest|vxtestsupport")
      target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    endif()
  endif()
endfunction()

# A library made of every source below its folder. PREFIX is the folder name
# its headers are included under ("core/Settings.h"): the library's include
# root is a folder of the build tree holding one link, PREFIX, to the source
# folder, so a library sees the headers of the libraries it links and no
# other folder of the repository.
#
# The sources are compiled once, into <target>_objects, with hidden symbols:
# the shared library <target> is made of those objects and offers only what
# its export macro marks; the library's own test binary links the objects
# instead, so it reaches the internals too (and never links the shared copy
# as well, which would put each singleton twice into one process).
function(vx_add_library target)
  cmake_parse_arguments(ARG "" "PREFIX" "LINKS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    # An empty folder still yields a linkable target.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_stub} "int vx_placeholder_${target} = 0;\n")
    set(_src ${_stub})
  endif()
  add_library(${target}_objects OBJECT ${_src})
  target_link_libraries(${target}_objects PUBLIC ${ARG_LINKS})
  set_target_properties(${target}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  vx_warnings(${target}_objects)

  add_library(${target} SHARED $<TARGET_OBJECTS:${target}_objects>)
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF LINKER_LANGUAGE CXX)
  if(ARG_PREFIX)
    set(_root ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${_root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${ARG_PREFIX} SYMBOLIC)
    target_include_directories(${target}_objects PUBLIC ${_root})
    target_include_directories(${target} PUBLIC ${_root})
  endif()
endfunction()
