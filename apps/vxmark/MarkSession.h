#pragma once
// One print job on a started PrintStack: starts the print on the active
// document, follows the controller's counter, content, status and error
// reports until the wanted number of marks is done, a refusal, a stop from
// outside (stop key, forbid input) or an interruption, then stops the print.
//
// Main thread only: the result manager delivers counts in the main thread,
// errors and status changes come from the controller's main-thread timers,
// so no member needs a lock.
#include "print/terminal/PrintContentListener.h"
#include "print/terminal/PrintCounterListener.h"
#include "print/terminal/PrintErr.h"
#include "print/terminal/PrintErrListener.h"
#include "print/terminal/PrintStatusListener.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QEventLoop;

namespace VxMark {

class InterruptSignal;
class MarkProgress;

class MarkSession : public QObject,
                    public Print::PrintErrListener,
                    public Print::PrintCounterListener,
                    public Print::PrintContentListener,
                    public Print::PrintStatusListener
{
    Q_OBJECT

public:
    enum Outcome {
        Finished,     //!< the wanted marks are done
        Refused,      //!< the print module reported an error (error() tells which)
        Stopped,      //!< the run ended from outside before the marks were done
        Interrupted,  //!< Ctrl+C
        Rejected      //!< a mark failed the check after it (setMarkCheck)
    };
    //! Called after each mark with its number in the run and the contents
    //! the controller reported for it; false stops the run (Rejected).
    using MarkCheck = std::function<bool(int mark, const QList<QPair<int, QVariant>>& contents)>;

    //! count 0: marks until stopped. progress and interrupt are not owned.
    MarkSession(int count, MarkProgress* progress, InterruptSignal* interrupt);
    ~MarkSession() override;

    //! A trigger pulse into the simulated board every ms milliseconds (0: none).
    void setTriggerEveryMs(int ms) { m_triggerEveryMs = ms; }
    void setMarkCheck(MarkCheck check) { m_markCheck = std::move(check); }

    //! Starts, runs the event loop until the run ends, stops the print.
    Outcome run();

    //! The same without a loop of its own, for a caller whose event loop
    //! runs anyway (the station): starts the print and answers whether the
    //! controller took it; finished() tells the end, after the final stop
    //! (also for a refused start, once its reason had time to arrive).
    bool begin();
    //! Ends a started run from outside as the stop key does (Stopped), or
    //! with Interrupted; the print is stopped, then finished() follows.
    void stop(Outcome outcome = Stopped);
    //! finished() was emitted.
    bool isFinished() const { return m_finished; }
    //! The outcome, once finished.
    Outcome outcome() const { return m_outcome; }

    //! The controller accepted the start.
    bool started() const { return m_started; }
    int marksDone() const { return m_done; }
    //! The first error reported (NoErr when none), with its text.
    Print::PrintErr::Err error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    //! The stop at the end was refused; the board may still be marking.
    bool stopFailed() const { return m_stopFailed; }

    void updatePrintErrListener(Print::PrintErr::Err err, const QString& text) override;
    void updatePrintCounterListener(int count) override;
    void updatePrintContentListener(const QList<QPair<int, QVariant>>& contents) override;
    //! The contents given are all it keeps of a mark.
    bool takeMarkedContents() override { return true; }
    void updatePrintStatusListener(Print::PrintStatus::Status status) override;

signals:
    //! The run is over and the print stopped (or the stop timed out: stopFailed()).
    void finished(VxMark::MarkSession::Outcome outcome);
    //! A mark was counted: done marks so far, the texts of the mark.
    void marked(int done, const QString& contents);

private:
    void end(Outcome outcome);
    //! Stops the print after the run ended, then completes.
    void stopPrint();
    void complete();

    int m_count;
    MarkProgress* m_progress;
    InterruptSignal* m_interrupt;
    int m_triggerEveryMs = 0;        //!< ms between trigger pulses, 0 = none
    int m_done = 0;
    QString m_lastContents;          //!< texts of the mark just made
    QList<QPair<int, QVariant>> m_lastContentList; //!< the same by entity
    MarkCheck m_markCheck;
    bool m_haveContents = false;     //!< the controller took the mark being reported
    Print::PrintErr::Err m_error = Print::PrintErr::NoErr;
    QString m_errorText;
    bool m_started = false;
    bool m_printing = false;         //!< the controller reported Printing
    bool m_ended = false;
    bool m_finished = false;
    bool m_stopFailed = false;
    bool m_startRefused = false;     //!< begin() was refused: the end is Refused
    Outcome m_outcome = Finished;
    QEventLoop* m_loop = nullptr;    //!< the loop of run(), while it runs
    QTimer m_trigger;
    QTimer m_refresh;
    QTimer m_grace;                  //!< waits for the error report of a stop from inside
    QTimer m_stopPoll;               //!< follows the final stop until the controller is idle
    QElapsedTimer m_stopClock;
};

} // namespace VxMark
