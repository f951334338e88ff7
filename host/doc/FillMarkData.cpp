/*
 * Keeps copies of a fill's two parts; equality compares both, so two disabled fills can still be
 * unequal.
 */
#include "doc/FillMarkData.h"

namespace Doc {

FillMarkData::FillMarkData(const Fill::FillData& fill, const Laser::SubMarkParams& params)
    : m_fillData(fill), m_markParams(params)
{
}

bool FillMarkData::isValid() const { return m_fillData.enable(); }

bool FillMarkData::operator==(const FillMarkData& other) const
{
    return m_fillData == other.m_fillData && m_markParams == other.m_markParams;
}

} // namespace Doc
