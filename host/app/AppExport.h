#pragma once
// VXAPP_EXPORT marks the classes and functions vxapp offers to other libraries
// and programs; everything else in the library is hidden (-fvisibility=hidden).
#define VXAPP_EXPORT __attribute__((visibility("default")))
