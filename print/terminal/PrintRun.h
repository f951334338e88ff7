#pragma once
// One print run of the controller: its state, its start sequence, its count.
#include "laser/DocumentSerialNumber.h"
#include "print/PrintExport.h"
#include "print/terminal/PrintErr.h"
#include "print/terminal/PrintStatus.h"
#include "print/terminal/RunFileLocks.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>

namespace Print {

class PrintTerminal;

//! The run of a PrintTerminal, which owns it (one at a time, used again for
//! every run). It holds the status, the run number, the counts, the
//! contents of the part being marked, the files the run has locked, and the
//! start sequence: an ordered list of named steps, each admission check one
//! step with the error code it raises. A caller (the CLI, the marking API)
//! starts, watches and stops a run here; the controller's own start and
//! stop operations lead here too.
//!
//! Threads: the main thread, except where a member says otherwise.
class VXPRINT_EXPORT PrintRun {
public:
    //! One step of the start sequence.
    struct StartStep {
        const char* name;
        //! The code the step raises when it fails; kRaisedInside when the
        //! step raises its own (or none).
        int code;
        //! Logged when the step fails (null: nothing).
        const char* failureLog;
        bool (PrintRun::*run)();
    };
    static constexpr int kRaisedInside = -1;

    explicit PrintRun(PrintTerminal& terminal);
    ~PrintRun();
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;

    // ---- start and stop ----
    //! The admission checks and the board steps; true when the board marks.
    bool start();
    //! The admission checks only (they lock the run's files).
    bool admit();
    //! Switches marking off and ends the run (the controller's stopPrint).
    bool stop();
    //! Locks a document file before it is read, for a caller that opens it
    //! for this run: no other run can save it in between. False (error
    //! names the file and the holder) when another process holds it.
    bool lockDocument(const QString& path, QString* error);
    //! The run's files stay locked after a stop or a failed start, until
    //! releaseLocks(): for a caller that saves the document itself after the run.
    void setKeepLocksAfterStop(bool keep) { m_keepLocksAfterStop = keep; }
    //! Frees the files of a run that has stopped (a running run keeps them).
    void releaseLocks();
    //! The names of the start sequence in their order: the admission checks,
    //! then the steps that build the run and give it to the board.
    static QStringList startStepNames();

    // ---- what a caller watches ----
    //! Any thread.
    PrintStatus::Status status() const { return m_status; }
    bool isPrinting() const { return m_status == PrintStatus::Printing; }
    //! Runs started since the controller was made; the current or last one.
    int runNumber() const { return m_runNumber; }
    //! Marks the board reported in this run.
    int marksCounted() const { return m_marksCounted; }
    //! Marks the board makes in this run (0: no limit).
    int printTotal() const { return m_printTotal; }
    //! The entity copies of the run, in print order.
    QList<int> entityIDs() const { return m_entityIDs; }
    //! The contents of the part whose mark was reported last (position in
    //! the drawing order, content), as the content listeners got them.
    QList<QPair<int, QVariant>> currentContents() const { return m_currentContents; }
    //! The contents the run marks next, read from the document now.
    QList<QPair<int, QVariant>> nextContents() const;
    //! The files this run holds locked (its document, its history files).
    QStringList lockedFiles() const { return m_locks.files(); }
    //! The step that refused the last start ("" when it started).
    QString refusedStep() const { return m_refusedStep; }

    //! Asked when a mark is counted, before anyone hears of the mark and
    //! before the counter handler hands the next copy to the board (the copy
    //! is prepared before it when every content listener can hear of the
    //! mark later): false holds every further piece of the run back and
    //! stops it (the progress journal's write of the mark, done beside the
    //! counter handler, failed). Null: nothing is asked.
    void setSendGate(std::function<bool()> gate) { m_sendGate = std::move(gate); }

private:
    friend class PrintTerminal;

    //! Runs steps in order until one fails; answers its index, -1 when all passed.
    int runSteps(const StartStep* steps, int count);
    //! The mark count from the board (the controller's counter listener).
    void countMarks(int count);
    //! Stores the status and tells the result manager, which counts marks only while printing.
    void storeStatus(PrintStatus::Status status);
    void endRun();
    //! A start that failed frees the files it took, unless the caller keeps them.
    void releaseAfterFailure();
    //! Adds count marks to the active document's finished count.
    void addFinishedCount(int count);

    // Admission checks.
    bool checkTerminalIdle();
    bool checkNotShutDown();
    bool lockRunFiles();
    bool checkMarkingAllowed();
    bool checkLaser();
    bool askStartListeners();
    bool checkPwmFrequency();
    bool switchRedLightOff();
    bool checkPrintObjects();
    bool checkVariableData();
    bool askPrintListeners();
    bool sendAnalogPower();
    // Building the run and handing it to the board.
    bool sendPrintCount();
    bool sendPrintMode();
    bool buildPrintDocument();
    bool checkMarkSpeed();
    bool checkPrintRegion();
    bool makeFirstPiece();
    bool checkField();
    bool checkSinglePiece();
    bool sendFirstPiece();
    bool moveStartKeyToTrigger();
    bool switchMarkingOn();

    static const StartStep kAdmissionSteps[];
    static const StartStep kBoardSteps[];

    PrintTerminal& m_terminal;
    //! Written in the main thread, read also from the board thread.
    std::atomic<PrintStatus::Status> m_status{PrintStatus::Idle};
    int m_runNumber = 0;
    int m_printTotal = 0;   //!< main thread
    int m_marksCounted = 0; //!< main thread
    QList<int> m_entityIDs;
    QList<QPair<int, QVariant>> m_currentContents;
    //! The contents of the mark being reported, taken before the next copy.
    QList<QPair<int, QVariant>> m_markedContents;
    bool m_markedTaken = false;
    //! Serial number of the piece last sent to the board.
    Laser::DocumentSerialNumber m_serialNumber;
    //! Sends of a later piece refused in a row; board thread (under the
    //! controller's stopMutex), reset by the start in the main thread.
    std::atomic<int> m_refusedSends{0};
    //! A later piece outside the field was held back; as m_refusedSends.
    std::atomic<bool> m_beyondFieldHeld{false};
    //! A board request found nothing to send (or could not take stopMutex)
    //! and has not been answered since; set on the board thread, taken on
    //! the main thread.
    std::atomic<bool> m_requestUnanswered{false};
    //! The send gate said no: nothing more is sent in this run; set on the
    //! main thread, read on the board thread.
    std::atomic<bool> m_sendsHeld{false};
    std::function<bool()> m_sendGate;
    RunFileLocks m_locks;
    bool m_lockedNow = false; //!< the start under way took the locks
    bool m_keepLocksAfterStop = false;
    QString m_refusedStep;

    struct Start;
    Start* m_start = nullptr; //!< what the start under way has built (only during start())
};

} // namespace Print
