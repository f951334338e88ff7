#include "doc/DocTransformData.h"

#include <QMetaType>

namespace Doc {

bool DocTransformData::operator==(const DocTransformData& other) const
{
    return m_offset == other.m_offset && qFuzzyCompare(1.0 + m_rotation, 1.0 + other.m_rotation);
}

void DocTransformData::registerMetaTypes()
{
    qRegisterMetaType<Doc::DocTransformData>("Doc::DocTransformData");
    qRegisterMetaType<QList<Doc::DocTransformData>>("QList<Doc::DocTransformData>");
    // Qt 5 registers the sequential-iterable converter for QList<T> with
    // qRegisterMetaType; nothing more is needed for QVariant::value<QVariantList>.
}

} // namespace Doc
