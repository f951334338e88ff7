/*
 * Accumulates status bits with OR and keeps the first non-empty message that arrives with a
 * nonzero status.
 */
#include "doc/DataUpdateRecorder.h"

namespace Doc {

void DataUpdateRecorder::addStatus(int bits, const QString& message)
{
    if (bits != 0 && m_errorText.isEmpty())
        m_errorText = message;
    m_status |= bits;
}

void DataUpdateRecorder::reset()
{
    m_status = 0;
    m_errorText.clear();
}

} // namespace Doc
