#pragma once

#include "core/fill/FillData.h"
#include "doc/DocExport.h"
#include "laser/SubMarkParams.h"

#include <QJsonObject>

namespace Doc {

// One fill of an entity: the hatch settings and the sub-parameters the
// fill is marked with (used when the sub-parameters are enabled).
class VXDOC_EXPORT FillMarkData
{
public:
    FillMarkData() = default;
    FillMarkData(const Fill::FillData& fill, const Laser::SubMarkParams& params);

    Fill::FillData fillData() const { return m_fillData; }
    void setFillData(const Fill::FillData& data) { m_fillData = data; }
    Laser::SubMarkParams markParams() const { return m_markParams; }
    void setMarkParams(const Laser::SubMarkParams& params) { m_markParams = params; }
    // A fill counts when its fill data is enabled.
    bool isValid() const;

    bool operator==(const FillMarkData& other) const;
    bool operator!=(const FillMarkData& other) const { return !(*this == other); }

private:
    Fill::FillData m_fillData;
    Laser::SubMarkParams m_markParams;
};

} // namespace Doc
