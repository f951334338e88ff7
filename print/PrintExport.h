#pragma once
// VXPRINT_EXPORT marks the classes and functions vxprint offers to other libraries
// and programs; everything else in the library is hidden (-fvisibility=hidden).
#define VXPRINT_EXPORT __attribute__((visibility("default")))
