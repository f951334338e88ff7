#pragma once
// VXLASER_EXPORT marks the classes and functions vxlaser offers to other libraries
// and programs; everything else in the library is hidden (-fvisibility=hidden).
#define VXLASER_EXPORT __attribute__((visibility("default")))
