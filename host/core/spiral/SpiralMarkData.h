#pragma once

#include "core/CoreExport.h"

#include <QJsonObject>

namespace SpiralMark {

// Spiral (wobble) marking of a layer: every path is replaced by loops of
// diameter() whose centres advance by centreDist() along the path. Lengths
// in mm in documents; the print module maps them to dots.
class VXCORE_EXPORT SpiralMarkData
{
public:
    SpiralMarkData() = default;

    bool enable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }

    double diameter() const { return m_diameter; }
    void setDiameter(double diameter) { m_diameter = diameter; }

    // Advance of the loop centre per loop.
    double centreDist() const { return m_centreDist; }
    void setCentreDist(double dist) { m_centreDist = dist; }

    // Document form; missing or mistyped keys keep their defaults.
    QJsonObject toJson() const;
    static SpiralMarkData fromJson(const QJsonObject& json);

    bool operator==(const SpiralMarkData& other) const;
    bool operator!=(const SpiralMarkData& other) const { return !(*this == other); }

private:
    bool m_enable = false;
    double m_diameter = 0.5;    // mm
    double m_centreDist = 0.1;  // mm
};

}  // namespace SpiralMark
