/*
 * Compares two EntityData values field by field, so a field added to the class must be added here.
 */
#include "doc/EntityData.h"

namespace Doc {

bool EntityData::operator==(const EntityData& other) const
{
    return m_markControl == other.m_markControl && m_fills == other.m_fills && m_history == other.m_history
        && m_printSync == other.m_printSync && m_separateFill == other.m_separateFill
        && m_outlineExcluded == other.m_outlineExcluded;
}

} // namespace Doc
