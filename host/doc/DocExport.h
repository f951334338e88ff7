#pragma once
// VXDOC_EXPORT marks the classes and functions vxdoc offers to other libraries
// and programs; everything else in the library is hidden (-fvisibility=hidden).
#define VXDOC_EXPORT __attribute__((visibility("default")))
