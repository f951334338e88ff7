#pragma once
// Keeps the progress journal of a mark run: after the controller has
// advanced the document's variable data for a mark, and before the mark is
// counted and shown, the new state goes to the disk, so that a kill or a
// power cut after a reported mark never marks its content again. A journal
// that cannot be written stops the run.
//
// The first write comes before the controller handles the mark: the state
// the mark moves the document to, so that no kill between the board's report
// and the controller's update (the history's record of the mark among it)
// can have a later run mark the same contents. Its write and sync go on
// beside the controller's handling of the mark; the controller hands the
// board the next copy only once they are done (its send gate), and the
// second write waits for them too. The second, after the controller, holds
// the state as it is when a skip of a recorded content moved it further
// (the same state is not written again).
//
// Every front end that marks a document keeps one for its runs (vxmark mark,
// the marking API). Main thread only (counts are delivered in the main
// thread). Construct it after the controller and before the listener that
// shows the marks.
#include "doc/ProgressJournal.h"
#include "print/PrintExport.h"
#include "print/terminal/PrintCounterListener.h"

#include <QString>

namespace Doc { class Document; }

namespace Print {

class VXPRINT_EXPORT MarkJournal : public PrintCounterListener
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
    //! Heard before the controller.
    class Ahead : public Print::PrintCounterListener
    {
    public:
        explicit Ahead(MarkJournal* journal) : m_owner(journal) {}
        void updatePrintCounterListener(int count) override;

    private:
        MarkJournal* m_owner;
    };
    //! The send gate: the ahead write is on the disk (else the run stops).
    bool aheadWritten();
    //! Keeps and prints the first error; false when one was kept before.
    bool report(const QString& error);
    //! Stops the run once, naming the error.
    void fail(const QString& error);

    Doc::ProgressJournal m_journal;
    Ahead m_ahead{this};
    QString m_error;
};

} // namespace Print
