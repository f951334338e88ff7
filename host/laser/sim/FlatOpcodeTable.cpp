/*
 * Looks up an opcode number in one constant table and answers whether it is known, what it is
 * called and how its parameters are laid out; the three public methods share the same search, so
 * they agree on which opcodes exist.
 */
#include "laser/sim/FlatOpcodeTable.h"

namespace Laser {
namespace Sim {

namespace {

struct OpcodeEntry
{
    int opcode;
    const char* name;
    FlatOpcodeTable::Shape shape;
};

// An opcode in the enum needs a row here as well, as FlatPieceReader refuses a piece with an
// opcode that has none.
const OpcodeEntry kOpcodes[] = {
    {FlatOpcodeTable::JumpTo, "JumpTo", FlatOpcodeTable::ShapeXY},
    {FlatOpcodeTable::MarkTo, "MarkTo", FlatOpcodeTable::ShapeXY},
    {FlatOpcodeTable::Corner, "Corner", FlatOpcodeTable::ShapeNone},
    {FlatOpcodeTable::MarkPoint, "MarkPoint", FlatOpcodeTable::ShapeXY},
    {FlatOpcodeTable::DotTo, "DotTo", FlatOpcodeTable::ShapeXY},
    {FlatOpcodeTable::SetMarkingSpeed, "SetMarkingSpeed", FlatOpcodeTable::ShapeInt32},
    {FlatOpcodeTable::SetFrequency, "SetFrequency", FlatOpcodeTable::ShapeInt32},
    {FlatOpcodeTable::SetPower, "SetPower", FlatOpcodeTable::ShapeFloat32},
    {FlatOpcodeTable::SetPulseWidth, "SetPulseWidth", FlatOpcodeTable::ShapeFloat32},
    {FlatOpcodeTable::PowerRamp, "PowerRamp", FlatOpcodeTable::ShapePowerRamp},
    {FlatOpcodeTable::Delay, "Delay", FlatOpcodeTable::ShapeUInt32},
    {FlatOpcodeTable::SetDotTime, "SetDotTime", FlatOpcodeTable::ShapeUInt32},
    {FlatOpcodeTable::SegmentStart, "SegmentStart", FlatOpcodeTable::ShapeNone},
    {FlatOpcodeTable::SetOutput, "SetOutput", FlatOpcodeTable::ShapeUInt32},
};

const OpcodeEntry* find(int opcode)
{
    for (const OpcodeEntry& e : kOpcodes) {
        if (e.opcode == opcode)
            return &e;
    }
    return nullptr;
}

} // namespace

bool FlatOpcodeTable::isKnown(int opcode)
{
    return find(opcode) != nullptr;
}

QString FlatOpcodeTable::name(int opcode)
{
    const OpcodeEntry* e = find(opcode);
    return e ? QString::fromLatin1(e->name) : QStringLiteral("Unknown(%1)").arg(opcode);
}

FlatOpcodeTable::Shape FlatOpcodeTable::shape(int opcode)
{
    const OpcodeEntry* e = find(opcode);
    // ShapeNone is also the layout of known opcodes such as Corner, so a caller that must tell 5
    // from 3 asks isKnown() too.
    return e ? e->shape : ShapeNone;
}

} // namespace Sim
} // namespace Laser
