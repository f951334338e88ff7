#pragma once

#include "core/Object.h"
#include "core/spiral/SpiralMarkData.h"
#include "doc/DocExport.h"
#include "laser/MarkParams.h"
#include "laser/SlowPowerCtrlData.h"

namespace Doc {

// A layer: the laser parameters of the entities on it.
// Threads: print-side copies are read by the generator thread under the
// generator's baton mutex (which also guards its setMarkParams calls).
class VXDOC_EXPORT Layer : public Core::Object
{
public:
    Layer();
    ~Layer() override;

    // Marking of the whole layer switched off.
    bool closeMark() const { return m_closeMark; }
    void setCloseMark(bool on) { m_closeMark = on; }
    Laser::MarkParams markParams() const { return m_markParams; }
    void setMarkParams(const Laser::MarkParams& params) { m_markParams = params; }
    Laser::SlowPowerCtrlData slowPowerCtrlData() const { return m_slowPower; }
    void setSlowPowerCtrlData(const Laser::SlowPowerCtrlData& data) { m_slowPower = data; }
    SpiralMark::SpiralMarkData spiralMarkData() const { return m_spiral; }
    void setSpiralMarkData(const SpiralMark::SpiralMarkData& data) { m_spiral = data; }

    // A new copy owned by the caller (same identifier).
    virtual Layer* clone() const;

protected:
    Layer(const Layer& other) = default;
    Layer& operator=(const Layer&) = delete;

private:
    bool m_closeMark = false;
    Laser::MarkParams m_markParams;
    Laser::SlowPowerCtrlData m_slowPower;
    SpiralMark::SpiralMarkData m_spiral;
};

} // namespace Doc
