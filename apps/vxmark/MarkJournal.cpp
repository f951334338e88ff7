/*
 * Turns every counted mark report into one journal write; the first write that fails is
 * remembered, printed to stderr and stops the print run.
 */
#include "MarkJournal.h"

#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <cstdio>

namespace VxMark {

MarkJournal::MarkJournal(Doc::Document* document)
    : m_journal(document)
{
    Print::PrintResultManager::instance()->addPrintCounterListener(this);
}

MarkJournal::~MarkJournal() { Print::PrintResultManager::instance()->removePrintCounterListener(this); }

void MarkJournal::updatePrintCounterListener(int count)
{
    // Once an error is held, later reports write nothing, so the journal stays at its last good
    // record.
    if (count < 1 || !m_error.isEmpty())
        return;
    QString error;
    if (m_journal.record(&error))
        return;
    m_error = error;
    std::fprintf(stderr, "vxmark: cannot keep the progress journal: %s; stopping so that no content is marked twice\n",
                 error.toLocal8Bit().constData());
    std::fflush(stderr);
    Print::PrintTerminal::instance()->run().stop();
}

} // namespace VxMark
