#pragma once
#include "app/AppStartFinishListener.h"
#include "core/SystemTimerListener.h"
#include "laser/DocumentSerialNumber.h"
#include "laser/IOConfigBaseParams.h"
#include "laser/RequestDocumentListener.h"
#include "print/PrintExport.h"
#include "print/terminal/ExtendAxisStatus.h"
#include "print/terminal/ExtendAxisStatusListener.h"
#include "print/terminal/InfraredPreviewMoveListener.h"
#include "print/terminal/ListenerList.h"
#include "print/terminal/OuterKeyStatusListener.h"
#include "print/terminal/PreProcessPrintListener.h"
#include "print/terminal/PrepareInfraredListener.h"
#include "print/terminal/PreparePrintListener.h"
#include "print/terminal/PrepareStartPrintListener.h"
#include "print/terminal/PrepareStopPrintListener.h"
#include "print/terminal/PrepareUpdateNextListener.h"
#include "print/terminal/PrintContentListener.h"
#include "print/terminal/PrintCounterListener.h"
#include "print/terminal/PrintDocumentProcessListener.h"
#include "print/terminal/PrintErr.h"
#include "print/terminal/PrintErrListener.h"
#include "print/terminal/PrintNextCountListener.h"
#include "print/terminal/PrintOuterStartListener.h"
#include "print/terminal/PrintResultListener.h"
#include "print/terminal/PrintRun.h"
#include "print/terminal/PrintRunPort.h"
#include "print/terminal/PrintStatus.h"
#include "print/terminal/PrintStatusListener.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QRectF>
#include <QString>

namespace Core { class PathVariant; }
namespace Doc { class DataUpdateRecorder; class Document; }
namespace Laser { class CmdRequestDocWin; class MarkParams; }

namespace Print {

class PrintDataManager;
class PrintDocument;
class ObjectGroupPrintWatcher;

//! The one print controller: status, error codes, the listener registries
//! through which the application takes part in printing, and the runs (each
//! run's state and start sequence are its PrintRun's).
//! Lives in the main thread and needs its event loop: every deferred action
//! is a single-shot timer naming one of its slots. The board's document
//! requests arrive from the board thread (updateRequestDocumentListener).
class VXPRINT_EXPORT PrintTerminal : public QObject,
                                     public App::AppStartFinishListener,
                                     public PrintCounterListener,
                                     public PrintResultListener,
                                     public OuterKeyStatusListener,
                                     public Laser::RequestDocumentListener,
                                     public Core::SystemTimerListener,
                                     public PrintRunPort {
    Q_OBJECT

public:
    //! Makes the controller unless one exists (after PrintResultManager::init).
    static void init();
    static void destruct();
    static PrintTerminal* instance();

    ~PrintTerminal() override;

    PrintStatus::Status printStatus() const;
    ExtendAxisStatus::Status extendAxisStatus() const;
    PrintDataManager* printDataManager() const;
    PrintDocument* printDocument() const;
    void setPrintDocument(PrintDocument* document);
    void setPrintStatus(PrintStatus::Status status);
    bool canStartPrint() const;
    bool canStartInfraredPreview();
    bool executeStopCmd();
    QList<int> infraredPreviewEntities() const;
    //! The run: its state, its start sequence, its start and stop.
    PrintRun& run() { return m_run; }
    const PrintRun& run() const { return m_run; }

    // Registries: add ignores null and duplicates, prepend inserts first,
    // remove drops every occurrence. Registration order is notification order.
    void addPrintStatusListener(PrintStatusListener* listener);
    void addPrintErrListener(PrintErrListener* listener);
    void addExtendAxisStatusListener(ExtendAxisStatusListener* listener);
    void addPrintNextCountListener(PrintNextCountListener* listener);
    void addPrepareStartPrintListener(PrepareStartPrintListener* listener);
    void addPreparePrintListener(PreparePrintListener* listener);
    void addPrepareStopPrintListener(PrepareStopPrintListener* listener);
    void addPrepareInfraredListener(PrepareInfraredListener* listener);
    void addPrintContentListener(PrintContentListener* listener);
    void addPreviewMoveListener(InfraredPreviewMoveListener* listener);
    void addPreProcessPrintListener(PreProcessPrintListener* listener);
    void addPrintDocProcessListener(PrintDocumentProcessListener* listener);
    void addPrintOuterStartListener(PrintOuterStartListener* listener);
    void addPrepareUpdateNextListener(PrepareUpdateNextListener* listener);
    void prependPreparePrintListener(PreparePrintListener* listener);
    void prependPrepareStartPrintListener(PrepareStartPrintListener* listener);
    void removePrintStatusListener(PrintStatusListener* listener);
    void removePrintErrListener(PrintErrListener* listener);
    void removeExtendAxisStatusListener(ExtendAxisStatusListener* listener);
    void removePrintNextCountListener(PrintNextCountListener* listener);
    void removePrepareStartPrintListener(PrepareStartPrintListener* listener);
    void removePreparePrintListener(PreparePrintListener* listener);
    void removePrepareStopPrintListener(PrepareStopPrintListener* listener);
    void removePrepareInfraredListener(PrepareInfraredListener* listener);
    void removePrintContentListener(PrintContentListener* listener);
    void removePreviewMoveListener(InfraredPreviewMoveListener* listener);
    void removePreProcessPrintListener(PreProcessPrintListener* listener);
    void removePrintDocProcessListener(PrintDocumentProcessListener* listener);
    void removePrintOuterStartListener(PrintOuterStartListener* listener);
    void removePrepareUpdateNextListener(PrepareUpdateNextListener* listener);

    // Notification: each visits its registry by index, re-reading the size
    // after every call, so a listener added meanwhile is visited too.
    void notifyPrintStatusListeners(PrintStatus::Status status);
    void notifyPrintErrListeners(PrintErr::Err err, const QString& text);
    void notifyPreviewMoveListener(double x, double y);
    void notifyPrintDocProcessListener(PrintDocument* document);
    void notifyPrintOuterStartListener(bool* handled);
    bool notifyPrepareUpdateNextListener();
    bool notifyPrepareInfraredListeners(int start);
    bool notifyPrepareInfraredListeners(PrintDocument* document);
    bool notifyPreparePrintListeners();
    bool notifyPrepareStartPrintListeners();
    bool notifyPrepareStopPrintListeners();
    bool notifyPrintNextCountListener(QList<int>* entityIDs);
    QString notifyPreProcessPrintListener();
    void notifyExtendAxisStatusListeners(ExtendAxisStatus::Status status, int value);

    //! Stores the code and reports it to the error listeners 20 ms later,
    //! with the text errorText holds then. The code stored last wins.
    void asyncNotifyPrintErrListeners(PrintErr::Err err);

    //! Text sent with every error report (a refusal reason, the PWM range text).
    QString errorText() const;

    // Start of a run.
    bool startPrint();
    bool prepareStartPrint();
    bool checkLaserStatus();
    bool checkPWMFreqRange();
    bool syncAnalogSpecToBoard();
    void syncPrintModeToBoard();
    void clearAlwaysInfraredPreview();
    bool syncOuterKeyStartAndTriggerIO(bool toTrigger);

    // Progress and stop.
    QList<int> dynamicUpdate(const QList<int>& entityIDs);
    bool stopPrint();
    //! Stops from the event loop after delayMs milliseconds.
    void stopPrint(int delayMs);
    bool startPrintMove(bool infraredOn);

    // Outer keys.
    void forceStartPrint();

    // Red-light preview.
    bool startInfraredPreview(bool always);
    bool startInfraredPreview(const QRectF& rect);
    bool forceInfraredPreview(bool printPaths);
    void startInfraredPrintPreview();
    bool forceInfraredPrintPreview();
    bool forceInfraredAuxiliaryPrintPreview();
    bool forceInfraredPathPreview(const Core::PathVariant& path);
    bool startInfraredMovePreview();
    bool stopInfraredPreview();
    bool doInfraredPreviewingMove(double dx, double dy);

    // Test printing: one mark sent directly, outside a run; blocks (processing
    // events) until the board reports the mark or the time limit passes.
    // Refused during a run, the preview or another test mark.
    bool printTestDocument(Doc::Document* document);
    bool printTestPath(const Laser::MarkParams& params, const Core::PathVariant& path);
    bool printTestPath(const Core::PathVariant& path);
    bool isTestMarking() const;
    //! The last test mark was reported finished by the board (a test mark
    //! switched off at the time limit was not).
    bool lastTestMarkFinished() const { return m_testMarkFinished; }

    //! Board dots per inch of the calibrated field: the field spans 50000 dots.
    static int laserFieldDpi();

    //! The marking speeds a run accepts, mm/s: the settings' bounds, or both
    //! defaults when the lower is above the upper (warned when warn is set).
    static void markSpeedRange(double* minimum, double* maximum, bool warn);

protected:
    explicit PrintTerminal(QObject* parent);

    void updateAppStartFinishListener() override;
    void updatePrintCounterListener(int count) override;
    void updatePrintResultListener(const Laser::PrintResultData& result) override;
    void updateOuterKeyStatusListener(int keyStatus) override;
    void updateRequestDocumentListener(const Laser::DocumentSerialNumber& serialNumber) override;
    void updateSystemTimerListener() override;

protected slots:
    void slotOnStarPrint();
    void slotOnStopPrint();
    void slotOnStartPrintBuffer();
    void slotOnAsyncNotifyPrintErr();
    //! Main thread: the board keeps refusing the run's next piece.
    void slotOnSendRefused();
    //! Main thread: a later piece holds a record outside the field.
    void slotOnBeyondField();

private:
    friend class PrintRun;

    //! The contents of the listed entities of document (position in the
    //! drawing order, content text), as the content listeners get them;
    //! with several placements each part's content from printed's copies.
    static QList<QPair<int, QVariant>> readContents(Doc::Document* document, const QList<int>& ids,
                                                    const PrintDocument* printed);
    //! Error code for the status bits of a failed data update.
    static PrintErr::Err fromUpdateErr(Doc::DataUpdateRecorder recorder);

    void savePreparePrintDocument(Doc::Document* document);
    void saveStopPrintDocument(Doc::Document* document);
    PrintErr::Err checkMarkSpeedRange(PrintDocument* document) const;
    QList<int> dynamicUpdateRandomCodeEntity();
    //! At a counter report, before anything moves on: the contents just
    //! marked, kept for reportMarkedContents, and whether every content
    //! listener took what it needs to hear of them after the next copy is
    //! prepared. The caller holds stopMutex.
    bool takeMarkedContents(int count);
    //! The content listeners hear of the mark taken last (once). afterNext:
    //! the next copy was prepared before; false when a listener could not
    //! keep the mark then.
    bool reportMarkedContents(bool afterNext);
    //! The rest of one counter report, under stopMutex: variable data, the
    //! duplicate checks of the next mark, the next copy. False when the run
    //! must stop (the code has been raised).
    bool prepareNextMark();
    //! The next copy's first piece, generated since prepareNextMark, is
    //! waited for and queued; before the copy may be sent.
    void finishNextCopy();
    //! Sends the head of the queue for a board request that found nothing
    //! or was turned away while stopMutex was held, as the board would at
    //! its next request; the caller holds stopMutex.
    void answerUnansweredRequest();
    //! One board request as the board thread makes it; the caller holds
    //! stopMutex. False when nothing was sent.
    bool sendRequestedDocument();
    //! Switches the red light off; the board's answer.
    bool switchInfraredOff();
    //! Stores the code, schedules its report and answers false.
    bool raise(PrintErr::Err err);
    //! False (with a warning) during a run, the preview or a test mark.
    bool canStartTestPrint() const;
    //! Processes events until the board reports a finished mark or the
    //! test-print time limit passes; true when it reported.
    bool waitTestMarkFinished();
    //! Sends one test piece and marks it once, switching marking off when the
    //! board reports the mark or at the limit; `where` names the caller in the log.
    bool markTestPiece(const QByteArray& data, const char* where);
    //! Every change of printStatus_ goes through here, so that the result
    //! manager counts marks only while printing.
    void storePrintStatus(PrintStatus::Status status);

    PrintDataManager* printDataManager_ = nullptr;       //!< owned
    Laser::CmdRequestDocWin* requestDocCmd = nullptr;    //!< deleted by the destructor
    bool inPrintPreview = false;
    bool triggerIOActive = false;
    Laser::IOConfigBaseParams savedKeyStartIO;
    QString errorText_;
    PrintErr::Err pendingErr = PrintErr::NoErr;
    ExtendAxisStatus::Status extendAxisStatus_ = ExtendAxisStatus::Idle;
    QList<int> previewEntityIDs;
    QMutex stopMutex; //!< serialises stop, counter processing and next-document sends
    ObjectGroupPrintWatcher* groupPrintWatcher = nullptr; //!< owned
    bool m_testPrinting = false; //!< a test mark is being made (main thread)
    bool m_testMarkFinished = false; //!< the board reported the last test mark (main thread)
    //! Status, counts, serial number and locks of the run.
    PrintRun m_run{*this};

    ListenerList<PrintStatusListener> m_printStatusListeners;
    ListenerList<PrintErrListener> m_printErrListeners;
    ListenerList<ExtendAxisStatusListener> m_extendAxisStatusListeners;
    ListenerList<PrintNextCountListener> m_printNextCountListeners;
    ListenerList<PrepareStartPrintListener> m_prepareStartPrintListeners;
    ListenerList<PreparePrintListener> m_preparePrintListeners;
    ListenerList<PrepareStopPrintListener> m_prepareStopPrintListeners;
    ListenerList<PrepareInfraredListener> m_prepareInfraredListeners;
    ListenerList<PrintContentListener> m_printContentListeners;
    ListenerList<InfraredPreviewMoveListener> m_previewMoveListeners;
    ListenerList<PreProcessPrintListener> m_preProcessPrintListeners;
    ListenerList<PrintDocumentProcessListener> m_printDocProcessListeners;
    ListenerList<PrintOuterStartListener> m_printOuterStartListeners;
    ListenerList<PrepareUpdateNextListener> m_prepareUpdateNextListeners;

    static PrintTerminal* _p_instance;
    //! Keeps a second outer start key out while one is being handled.
    static bool outerStartRunning;
};

} // namespace Print
