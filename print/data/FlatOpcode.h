#pragma once
#include <QtGlobal>

namespace Print {

//! Opcodes of the 7-byte flat records that the print module writes.
class FlatOpcode {
public:
    enum Value : quint8 {
        JumpTo = 1,            //!< laser-off move; XY shape
        MarkTo = 2,            //!< laser-on move; XY shape
        Corner = 3,            //!< sharp joint before the next MarkTo; no parameters
        MarkPoint = 4,         //!< single marked point; XY shape
        DotTo = 21,            //!< raster move in dot mode; XY shape
        SetMarkingSpeed = 130, //!< i32 truncated marking speed
        SetFrequency = 131,    //!< i32 frequency (kHz) times 1000, truncated
        SetPower = 132,        //!< f32 power
        SetPulseWidth = 133,   //!< f32 pulse width
        PowerRamp = 134,       //!< u8 target power, 0, u32 duration
        Delay = 141,           //!< u32 delay value (caller's time times 1000)
        SetDotTime = 144,      //!< u32 dot time (ms) times 1000, truncated
        SegmentStart = 146     //!< first record of every non-empty segment
    };

    //! Name of a known opcode ("JumpTo", ...), or nullptr.
    static const char* name(int opcode);
    static bool isKnown(int opcode) { return name(opcode) != nullptr; }
};

} // namespace Print
