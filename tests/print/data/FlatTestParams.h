/*
 * Pairs one fixed set of layer parameters with the 80 bytes it encodes to, so that tests can
 * compare output with known bytes; a change to either function needs the matching change in the
 * other.
 */
#pragma once
// Layer parameters with a known block, shared by the flat-data tests.
#include "laser/MarkParams.h"

#include <QByteArray>

namespace FlatTest {

inline Laser::MarkParams layerParams()
{
    Laser::MarkParams p;
    p.setMarkingCount(1);
    p.setMarkingSpeed(500.0);
    p.setPower(50.0);
    p.setFrequency(20.0);
    p.setPulseWidth(2.0);
    p.setOpenLightLatency(100);
    p.setCloseLightLatency(120);
    p.setEndLatency(50);
    p.setCornerLatency(10);
    p.setDotTime(1);
    p.setJumpSpeed(3000);
    p.setJumpLatency(200);
    p.setJumpMaxLatency(400);
    p.setJumpDistance(0.5);
    p.setDotMode(0);
    p.setDotDiameter(0.05);
    p.setWaveIOValue(3);
    p.setDelayTime(7);
    p.setCw(1);
    return p;
}

//! The 80-byte block of layerParams().
inline QByteArray layerBlockBytes()
{
    // Twenty little-endian 32-bit words: frequency 20.0 is stored as 20000 (204E0000), jump
    // distance 0.5 as 500 (F4010000), power 50.0 as a float (00004842).
    return QByteArray::fromHex(
        "01000000" "F4010000" "00004842" "204E0000" "00000040"
        "64000000" "78000000" "32000000" "0A000000" "01000000"
        "B80B0000" "C8000000" "90010000" "F4010000" "00000000"
        "32000000" "03000000" "07000000" "01000000" "00000000");
}

} // namespace FlatTest
