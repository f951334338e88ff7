#pragma once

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

bool isStartPrintOuterKey(int key);
bool isStopPrintOuterKey(int key);
bool isStartInfraredPreviewOuterKey(int key);
bool isExtendOuterKey(int key);
bool isTriggerInputKey(int key);
bool isForbidMarkOuterKey(int key);
// Sets or clears the stop key bit.
void setStopPrintOuterKey(int& key, bool on);

} // namespace Core
