#pragma once
// The mark command's quiet-zone check at the start of every run: registered
// as a prepare listener of the print controller, it checks the document's
// codes (their quiet zones against the other entities and the field edge)
// with the same check as vxmark inspect. Intrusions are warnings on stderr,
// once a run; a document with "quietZone": "refuse" refuses the start.
// Main thread only (the controller asks on its thread, the main thread).
#include "print/terminal/PreparePrintListener.h"

#include <QString>

class QTextStream;

namespace Doc { class Document; }

namespace VxMark {

class QuietZoneAdmission : public Print::PreparePrintListener
{
public:
    QuietZoneAdmission(Doc::Document* document, QTextStream* err);
    ~QuietZoneAdmission() override;
    QuietZoneAdmission(const QuietZoneAdmission&) = delete;
    QuietZoneAdmission& operator=(const QuietZoneAdmission&) = delete;

    bool updatePreparePrintListener() override;
    QString refuseReason() const override { return m_reason; }

private:
    Doc::Document* m_document;
    QTextStream* m_err;
    bool m_warned = false;
    QString m_reason;
};

} // namespace VxMark
