#pragma once
// Keeps the progress journal of a mark run: after the controller has
// advanced the document's variable data for a mark, and before the mark is
// counted and shown, the new state goes to the disk, so that a kill or a
// power cut after a reported mark never marks its content again. A journal
// that cannot be written stops the run.
//
// Main thread only (counts are delivered in the main thread). Register it
// with the result manager after the controller and before the listener that
// shows the marks.
#include "doc/ProgressJournal.h"
#include "print/terminal/PrintCounterListener.h"

#include <QString>

namespace Doc { class Document; }

namespace VxMark {

class MarkJournal : public Print::PrintCounterListener
{
public:
    explicit MarkJournal(Doc::Document* document); // not owned
    ~MarkJournal();
    MarkJournal(const MarkJournal&) = delete;
    MarkJournal& operator=(const MarkJournal&) = delete;

    void updatePrintCounterListener(int count) override;

    //! The first write that failed ("" when none).
    QString error() const { return m_error; }

private:
    Doc::ProgressJournal m_journal;
    QString m_error;
};

} // namespace VxMark
