/*
 * Maps an opcode number to its fixed name; isKnown tests this result for nullptr, so an opcode
 * added to the enum stays unknown until it also has a case here.
 */
#include "print/data/FlatOpcode.h"

namespace Print {

const char* FlatOpcode::name(int opcode)
{
    switch (opcode) {
    case JumpTo: return "JumpTo";
    case MarkTo: return "MarkTo";
    case Corner: return "Corner";
    case MarkPoint: return "MarkPoint";
    case DotTo: return "DotTo";
    case SetMarkingSpeed: return "SetMarkingSpeed";
    case SetFrequency: return "SetFrequency";
    case SetPower: return "SetPower";
    case SetPulseWidth: return "SetPulseWidth";
    case PowerRamp: return "PowerRamp";
    case Delay: return "Delay";
    case SetDotTime: return "SetDotTime";
    case SegmentStart: return "SegmentStart";
    default: return nullptr;
    }
}

} // namespace Print
