#pragma once

#include "doc/DocExport.h"

#include <QString>

namespace Doc {

// Outcome of one variable-data update: a set of status bits (0 = success)
// and the text of the first problem. Shared by all entities of one update,
// so it reports on the whole document.
class VXDOC_EXPORT DataUpdateRecorder
{
public:
    enum StatusBit {
        SerialEnd = 1,           // a serial number passed its end value (no reset at end)
        RandomCodeFailed = 2,    // a random code could not be made
        DataFileEnd = 4,         // a data file is exhausted or unreadable
        ContentNotPrintable = 8  // the new content cannot be printed (e.g. not encodable)
    };

    DataUpdateRecorder() = default;

    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }
    // Adds status bits; the first message given is kept.
    void addStatus(int bits, const QString& message = QString());
    bool isUpdateError() const { return m_status != 0; }
    // Text of the first problem recorded, empty when none.
    QString errorText() const { return m_errorText; }
    void reset();

private:
    int m_status = 0;
    QString m_errorText;
};

} // namespace Doc
