#pragma once
// VXCORE_EXPORT marks the classes and functions vxcore offers to other libraries
// and programs; everything else in the library is hidden (-fvisibility=hidden).
#define VXCORE_EXPORT __attribute__((visibility("default")))
