#include "print/terminal/MarkJournal.h"

#include "doc/ContentLinks.h"
#include "doc/Document.h"
#include "print/document/PrintDocument.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <cstdio>

namespace Print {

MarkJournal::MarkJournal(Doc::Document* document)
    : m_journal(document)
{
    Print::PrintResultManager* results = Print::PrintResultManager::instance();
    // The ahead write goes before the controller, this one after it.
    results->prependPrintCounterListener(&m_ahead);
    results->addPrintCounterListener(this);
    // The ahead write starts at the report; the controller waits for it
    // before it tells anyone of the mark or sends the next copy.
    if (Print::PrintTerminal* terminal = Print::PrintTerminal::instance())
        terminal->run().setSendGate([this] { return aheadWritten(); });
}

MarkJournal::~MarkJournal()
{
    if (Print::PrintTerminal* terminal = Print::PrintTerminal::instance())
        terminal->run().setSendGate(nullptr);
    Print::PrintResultManager::instance()->removePrintCounterListener(this);
    Print::PrintResultManager::instance()->removePrintCounterListener(&m_ahead);
}

void MarkJournal::updatePrintCounterListener(int count)
{
    if (count < 1 || !m_error.isEmpty())
        return;
    QString error;
    if (!m_journal.record(&error))
        fail(error);
}

void MarkJournal::Ahead::updatePrintCounterListener(int count)
{
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    Print::PrintDocument* printed = terminal ? terminal->printDocument() : nullptr;
    if (count < 1 || !m_owner->m_error.isEmpty() || !printed || !printed->document()
        || terminal->printStatus() != Print::PrintStatus::Printing)
        return;
    // What the controller is about to advance, by the step it takes (one
    // per placement): the entities of the run and the sources their links show.
    const QList<int> advancing = Doc::ContentLinks::withSources(
        Doc::ContentLinks::storageEntities(printed->document()->storage()), printed->entityIDs());
    QString error;
    if (!m_owner->m_journal.startRecordAhead(advancing, printed->placementCount(), &error))
        m_owner->fail(error);
}

bool MarkJournal::aheadWritten()
{
    if (!m_error.isEmpty())
        return false;
    QString error;
    if (m_journal.waitWritten(&error))
        return true;
    report(error); // the controller stops the run, holding the copy back
    return false;
}

bool MarkJournal::report(const QString& error)
{
    if (!m_error.isEmpty())
        return false;
    m_error = error;
    std::fprintf(stderr, "vxmark: cannot keep the progress journal: %s; stopping so that no content is marked twice\n",
                 error.toLocal8Bit().constData());
    std::fflush(stderr);
    return true;
}

void MarkJournal::fail(const QString& error)
{
    if (report(error))
        Print::PrintTerminal::instance()->run().stop();
}

} // namespace Print
