#pragma once
// The opcodes of the flat print data that the simulated board understands,
// with their names and parameter layouts. The only place that knows them.
#include <QString>

namespace Laser {
namespace Sim {

class FlatOpcodeTable
{
public:
    //! How the six parameter bytes of a record are laid out.
    enum Shape {
        ShapeNone,      //!< six zero bytes
        ShapeXY,        //!< i16 x at 1, i16 y at 3, u16 word at 5
        ShapeInt32,     //!< i32 at 1, zero bytes at 5 and 6
        ShapeUInt32,    //!< u32 at 1, zero bytes at 5 and 6
        ShapeFloat32,   //!< f32 at 1, zero bytes at 5 and 6
        ShapePowerRamp  //!< u8 power at 1, zero at 2, u32 duration at 3
    };

    enum Opcode {
        JumpTo = 1,
        MarkTo = 2,
        Corner = 3,
        MarkPoint = 4,
        DotTo = 21,
        SetMarkingSpeed = 130,
        SetFrequency = 131,
        SetPower = 132,
        SetPulseWidth = 133,
        PowerRamp = 134,
        Delay = 141,
        SetDotTime = 144,
        SegmentStart = 146,
        //! Board output word: u32 bits of the output ports (a ready-made record of an output entity).
        SetOutput = 160
    };

    static bool isKnown(int opcode);
    //! The opcode's name ("JumpTo"), or "Unknown(<n>)".
    static QString name(int opcode);
    //! Layout of the parameters; ShapeNone for an unknown opcode.
    static Shape shape(int opcode);
};

} // namespace Sim
} // namespace Laser
