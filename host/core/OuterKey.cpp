/*
 * Reads and changes single bits of a key status word. The bits are independent, so 5 reports both
 * start and forbid.
 */
#include "core/OuterKey.h"

namespace Core {

bool isStartPrintOuterKey(int key) { return (key & StartKeyBit) != 0; }
bool isStopPrintOuterKey(int key) { return (key & StopKeyBit) != 0; }
bool isStartInfraredPreviewOuterKey(int key) { return (key & InfraredKeyBit) != 0; }
bool isExtendOuterKey(int key) { return (key & ExtendKeyBit) != 0; }
bool isTriggerInputKey(int key) { return (key & TriggerInputBit) != 0; }
bool isForbidMarkOuterKey(int key) { return (key & ForbidMarkBit) != 0; }

// Changes the caller's word in place and keeps its other bits: clearing stop in 3 leaves 1.
void setStopPrintOuterKey(int& key, bool on)
{
    if (on)
        key |= StopKeyBit;
    else
        key &= ~StopKeyBit;
}

} // namespace Core
