#pragma once

#include "core/CoreExport.h"

#include <QJsonObject>

namespace Fill {

// Parameters of one hatch fill of a closed shape. Lengths are in the units of
// the polygons being filled (mm in documents, dots once scaled for the board);
// angles in degrees.
class VXCORE_EXPORT FillData
{
public:
    // Order in which the fill is laid down; stored as its number.
    enum LoopType {
        OneDirection = 0,     // parallel lines, all in the same direction
        ContourRings = 1,     // rings parallel to the outline, outside in
        Alternating = 2,      // parallel lines, every other line reversed
        SeparateIslands = 3,  // each island (outline with its holes) on its own
    };

    FillData() = default;

    bool enable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }

    // Distance between neighbouring hatch lines or rings (polygon units).
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing) { m_spacing = spacing; }

    // Direction of the hatch lines, degrees counter-clockwise from +x (y up).
    double rotateAngle() const { return m_rotateAngle; }
    void setRotateAngle(double degrees) { m_rotateAngle = degrees; }

    int loopType() const { return m_loopType; }
    void setLoopType(int type) { m_loopType = type; }

    // 1: the caller fills all polygon lists of an entity as one; other values:
    // each list is filled on its own.
    int overralCalcType() const { return m_overralCalcType; }
    void setOverralCalcType(int type) { m_overralCalcType = type; }

    // Number of passes of this fill; below 1 nothing is filled.
    int repeatCount() const { return m_repeatCount; }
    void setRepeatCount(int count) { m_repeatCount = count; }

    // When on, pass k uses rotateAngle() + k * autoRotateAngle() (degrees).
    bool autoRotate() const { return m_autoRotate; }
    void setAutoRotate(bool on) { m_autoRotate = on; }
    double autoRotateAngle() const { return m_autoRotateAngle; }
    void setAutoRotateAngle(double degrees) { m_autoRotateAngle = degrees; }

    // Inset of the fill from the outline (polygon units); negative grows it.
    double edgeOffset() const { return m_edgeOffset; }
    void setEdgeOffset(double offset) { m_edgeOffset = offset; }

    // The angle brought into [0, 360) degrees; not-a-number and infinities give 0.
    static double formatRotateAngle(double degrees);

    // Document form; missing or mistyped keys keep their defaults.
    QJsonObject toJson() const;
    static FillData fromJson(const QJsonObject& json);

    bool operator==(const FillData& other) const;
    bool operator!=(const FillData& other) const { return !(*this == other); }

private:
    bool m_enable = false;
    double m_spacing = 0.1;       // polygon units (mm in documents)
    double m_rotateAngle = 0.0;   // degrees
    int m_loopType = OneDirection;
    int m_overralCalcType = 0;
    int m_repeatCount = 1;
    bool m_autoRotate = false;
    double m_autoRotateAngle = 0.0;  // degrees per pass
    double m_edgeOffset = 0.0;       // polygon units
};

}  // namespace Fill
