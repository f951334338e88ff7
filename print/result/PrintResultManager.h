#pragma once
#include "laser/ExtendMoveResultData.h"
#include "laser/ExtendMoveResultNotifier.h"
#include "laser/PrintResultData.h"
#include "laser/PrintResultNotifier.h"
#include "print/PrintExport.h"
#include "print/terminal/ListenerList.h"
#include "print/terminal/PrintStatus.h"

#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QTimer>

namespace Laser {
class CmdRequestPrintResultWin;
class ExtendMoveResult;
}

namespace Print {

class OuterKeyStatusListener;
class PrintCounterListener;
class PrintResultListener;

//! Turns the board's result records into finished-mark counts, results and
//! key status for its listeners. Records arrive in the board library's
//! thread; every listener call is deferred to this manager's (main) thread.
class VXPRINT_EXPORT PrintResultManager : public QObject, public Laser::PrintResultNotifier, public Laser::ExtendMoveResultNotifier {
    Q_OBJECT

public:
    static void init();
    static void destruct();
    static PrintResultManager* instance();

    ~PrintResultManager() override;

    // Registries: add ignores null and duplicates and appends, remove drops
    // every occurrence.
    void addPrintCounterListener(PrintCounterListener* listener);
    //! As add, but heard before every counter listener registered so far.
    void prependPrintCounterListener(PrintCounterListener* listener);
    void addPrintResultListener(PrintResultListener* listener);
    void addOuterKeyStatusListener(OuterKeyStatusListener* listener);
    void removePrintCounterListener(PrintCounterListener* listener);
    void removePrintResultListener(PrintResultListener* listener);
    void removeOuterKeyStatusListener(OuterKeyStatusListener* listener);

    void notifyPrintCounterListener(int count);
    void notifyPrintResultListener(const Laser::PrintResultData& result);
    //! Called from the last registered listener to the first.
    void notifyOuterKeyStatusListener(int keyStatus);

    Laser::PrintResultData resultData() const;
    Laser::ExtendMoveResultData extendMoveResultData() const;
    bool isSpecialCountChanged() const;
    bool isExtendAxisMoveChanged() const;
    void resetSpecialCount();
    void resetExtendAxisMove();
    //! New counting baseline: the stored record's print count.
    void resetPrintCount(int count);

    //! The controller is about to switch marking on for a new run: records
    //! that arrive from now on count for this run and for no other.
    void beginRun();
    //! Every change of the controller's print status. Records count only
    //! while it is printing; any other status ends the run's counting.
    void setPrintStatus(PrintStatus::Status status);

    void setEnable(bool on);
    bool isEnable();
    void setEnableSimulate(bool on);
    void startSimulate();
    void stopSimulate();
    bool isSimulating() const;

    void updatePrintResultNotifier(const Laser::PrintResultData& result) override;
    void updateExtendMoveResultNotifier(const Laser::ExtendMoveResultData& data) override;

protected:
    explicit PrintResultManager(QObject* parent);

protected slots:
    void slotOnPrintResultChanged(const Laser::PrintResultData& result);
    void slotOnSimulateTimeout();
    void slotOnNotifyOuterKeyStatus();
    void slotOnNotifyPrintCounter();
    void slotOnNotifyPrintResult();
    void slotOnNotifyExtendMoveResult();

private:
    void scheduleKeyStatus(int key);

    // Guarded by m_stateMutex: written in the requester's thread, read in the main thread.
    mutable QMutex m_stateMutex;
    Laser::PrintResultData m_resultData;
    Laser::ExtendMoveResultData m_extendMoveResultData;
    bool m_specialCountChanged = false;
    bool m_extendAxisMoveChanged = false;
    //! One entry per scheduled counter delivery, so that two records arriving
    //! before the deferred call runs are both counted in full.
    struct PendingCount {
        int count; //!< newly finished marks
        int run;   //!< run counting when the record came; 0: none
    };
    QQueue<PendingCount> m_pendingPrintCounts;
    //! One entry per scheduled key delivery, so that no key event is lost.
    QQueue<int> m_pendingKeyStatus;
    //! Number of the last run begun; counts of other runs are dropped.
    int m_runNumber = 0;
    //! Records arriving now count for m_runNumber: from beginRun (or a change
    //! to printing) until the status is anything but printing.
    bool m_runCounting = false;
    PrintStatus::Status m_printStatus = PrintStatus::Idle; //!< as the controller last reported it

    Laser::CmdRequestPrintResultWin* m_requester = nullptr; //!< not owned
    Laser::ExtendMoveResult* m_extendMoveResult = nullptr;  //!< Qt child
    // Main thread only. The key listeners are heard from the last registered
    // to the first, so each add goes to the front of their list.
    ListenerList<OuterKeyStatusListener> m_outerKeyStatusListeners;
    ListenerList<PrintCounterListener> m_printCounterListeners;
    ListenerList<PrintResultListener> m_printResultListeners;
    bool m_simulateEnabled = true;
    QTimer m_simulateTimer;

    static PrintResultManager* _p_instance;
};

} // namespace Print
