/*
 * Checks the document afresh at each prepare call, answering false to refuse the start; the object
 * must live between PrintTerminal's init and destruct, since both its ends call the controller.
 */
#include "QuietZoneAdmission.h"

#include "laser/LaserCalibratParams.h"
#include "laser/LaserConfig.h"
#include "print/document/CodeClearance.h"
#include "print/terminal/PrintTerminal.h"

#include <QTextStream>

namespace VxMark {

QuietZoneAdmission::QuietZoneAdmission(Doc::Document* document, QTextStream* err)
    : m_document(document)
    , m_err(err)
{
    Print::PrintTerminal::instance()->addPreparePrintListener(this);
}

QuietZoneAdmission::~QuietZoneAdmission()
{
    Print::PrintTerminal::instance()->removePreparePrintListener(this);
}

bool QuietZoneAdmission::updatePreparePrintListener()
{
    // Cleared first, so that a start that passes does not leave refuseReason() with the text of an
    // earlier refusal.
    m_reason.clear();
    const QList<Print::ClearanceFinding> findings =
        Print::CodeClearance::quietZones(m_document, Laser::LaserConfig::instance()->laserCalibParams().region());
    if (findings.isEmpty())
        return true;
    if (Print::CodeClearance::refusesIntrusions(m_document)) {
        QStringList lines;
        for (const Print::ClearanceFinding& f : findings)
            lines << f.text;
        m_reason = QStringLiteral("a quiet zone is not clear and the document refuses that (\"quietZone\": \"refuse\"): %1")
                       .arg(lines.join(QStringLiteral("; ")));
        return false;
    }
    // Nothing resets m_warned, so later starts through this object pass silently even if the
    // findings differ; a refusal returns earlier and leaves it unset.
    if (!m_warned) {
        for (const Print::ClearanceFinding& f : findings)
            *m_err << "vxmark: warning: " << f.text << "\n";
        m_err->flush();
        m_warned = true;
    }
    return true;
}

} // namespace VxMark
