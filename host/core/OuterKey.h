#pragma once
#include "core/CoreExport.h"

namespace Core {

// Bits of the board's key status word.
enum OuterKeyBit {
    StartKeyBit = 1,      // start key pressed
    StopKeyBit = 2,       // stop key pressed
    ForbidMarkBit = 4,    // marking forbidden by an outside input
    InfraredKeyBit = 8,   // red-light (preview) key pressed
    ExtendKeyBit = 16,    // extension key pressed
    TriggerInputBit = 32, // trigger input active
};

VXCORE_EXPORT bool isStartPrintOuterKey(int key);
VXCORE_EXPORT bool isStopPrintOuterKey(int key);
VXCORE_EXPORT bool isStartInfraredPreviewOuterKey(int key);
VXCORE_EXPORT bool isExtendOuterKey(int key);
VXCORE_EXPORT bool isTriggerInputKey(int key);
VXCORE_EXPORT bool isForbidMarkOuterKey(int key);
// Sets or clears the stop key bit.
VXCORE_EXPORT void setStopPrintOuterKey(int& key, bool on);

} // namespace Core
