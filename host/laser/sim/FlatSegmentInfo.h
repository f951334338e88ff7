#pragma once
// One decoded segment: its 120-byte header and its records.
#include "laser/sim/FlatLayerInfo.h"
#include "laser/sim/FlatRecordInfo.h"

#include <QVector>

namespace Laser {
namespace Sim {

struct FlatSegmentInfo
{
    int offset = 0;                 //!< byte offset of the header in the piece
    quint32 segmentBytes = 0;       //!< 120 + 7 x recordCount
    quint32 recordCount = 0;        //!< SegmentStart included
    quint32 nextSegmentOffset = 0;  //!< offset of the next header, 0 in the last segment
    FlatLayerInfo layer;
    QVector<FlatRecordInfo> records;
};

} // namespace Sim
} // namespace Laser
