#pragma once

#include "app/ActiveDocumentListener.h"
#include "app/CloseDocumentListener.h"
#include "app/NewDocumentListener.h"
#include "print/PrintExport.h"
#include "print/history/HistoryMarkRow.h"
#include "print/history/HistoryStore.h"
#include "print/terminal/PreparePrintListener.h"
#include "print/terminal/PrintContentListener.h"
#include "print/terminal/PrintDocumentProcessListener.h"
#include "print/terminal/PrintNextCountListener.h"
#include "print/terminal/PrintRunPort.h"
#include "print/terminal/PrintStatusListener.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

namespace Core { struct SettingKey; }
namespace Doc {
class DataUpdateRecorder;
class Document;
class Entity;
}

namespace Print {

class HistoryRecorder;
class HistoryRecordListener;
class PrintDocument;

//! History recording in a print run: one recorder per database file, the
//! duplicate check before a run and before each further mark, the records
//! written at the moment "HistoryRecord/recordSaveTime" chooses, the
//! recorders dropped when the run ends; the history settings; CSV export.
//!
//! Threads: main thread only (application and controller notifications,
//! single-shot timers of the main event loop). Nothing is locked.
// Bases named with their namespaces: the meta-object's casts by class name
// answer to "Print::PreparePrintListener" and the others.
class VXPRINT_EXPORT HistoryRecordManager : public QObject,
                                            public App::NewDocumentListener,
                                            public App::ActiveDocumentListener,
                                            public App::CloseDocumentListener,
                                            public Print::PreparePrintListener,
                                            public Print::PrintContentListener,
                                            public Print::PrintStatusListener,
                                            public Print::PrintNextCountListener,
                                            public Print::PrintDocumentProcessListener {
    Q_OBJECT

public:
    //! Creates the instance if there is none, joining the runs of port (the
    //! print controller; not owned, destroyed after the instance).
    static void init(PrintRunPort* port = PrintRunPort::installed());
    static void destruct();
    static HistoryRecordManager* instance();

    void addRecordListener(HistoryRecordListener* listener);
    void removeRecordListener(HistoryRecordListener* listener);
    //! Stores the pair and calls notifyRecordListeners() once after 50 ms.
    void asyncNotifyRecordListeners(int code, const QVariant& data);

    bool exportCsvFile(const QString& dbFile, const QString& csvFile, int columns, const QString& codec);
    bool makeRecord(const QString& path);
    bool hasActiveRecorders() const { return !recorders.isEmpty(); }
    //! The recorders of the current run, in creation order (owned here).
    QList<HistoryRecorder*> activeRecorders() const { return recorders; }
    //! The home's history folder.
    QString outputDirPath() const;
    //! sys.db3 in the history folder.
    QString sysOutputPath() const;
    //! The database file of an entity for a run; empty when the entity is not
    //! recorded or has no path (see entityIsRecorded). A relative path names
    //! a file in the history folder.
    QString entityFilePath(Doc::Entity* entity) const;
    bool entityIsRecorded(Doc::Entity* entity) const;

    //! The entity and file of the last problem or duplicate reported, for
    //! listeners that name them (-1 and empty before any).
    int lastEntityID() const { return m_lastEntityID; }
    //! A problem code waits for its 50 ms delivery.
    bool hasPendingNotification() const { return m_notificationsDue > 0; }
    QString lastFilePath() const { return m_lastFilePath; }
    //! What the last run did on the server, one per history (kept after
    //! the run's recorders are gone); empty for a run on files.
    QList<HistoryServerTally> lastServerTallies() const { return m_serverTallies; }
    //! The two parts (from 1) of the next mark that would both get the last
    //! duplicate reported, when that content is one two parts of a mark
    //! share rather than one the file holds; {0, 0} otherwise.
    QPair<int, int> lastSharedParts() const { return m_lastSharedParts; }

    int savePeriodType() const;
    void setSavePeriodType(int value);
    int periodValue() const;
    void setPeriodValue(int value);
    int recordCountLimit() const;
    void setRecordCountLimit(int value);
    int recordOverflowStrategy() const;
    void setRecordOverflowStrategy(int value);
    int recordSaveTime() const;
    void setRecordSaveTime(int value);
    bool isDateTimeRecord() const;
    void setDataTimeRecord(bool on);
    bool outputAllToSystem() const;
    void setOutputAllToSystem(bool on);
    bool enableQueryDuplicateMark() const;
    void setEnableQueryDuplicateMark(bool on);
    bool enableManagerPermissionQuery() const;
    void setEnableManagerPermissionQuery(bool on);
    bool enableRestartPrintAfterDuplicate() const;
    void setEnableRestartPrintAfterDuplicate(bool on);
    //! "HistoryRecord/duplicateCheckRange" (its own key), default 0.
    int duplicateCheckRange() const;
    void setDuplicateCheckRange(int value);

    //! The start was refused after its print document was built (a later
    //! start step or the first send failed). With save time 0 the first
    //! mark's contents are recorded by then and that mark never comes: the
    //! document moves past them as after a stop with a record waiting, so
    //! that no later run stops on them. True when the document moved.
    bool passRecordOfRefusedStart();

    // ---- listeners of the application and of the print controller ----
    void updateNewDocumentListener(Doc::Document* document) override;
    void updateActiveDocumentListener(Doc::Document* document) override;
    void updateCloseDocumentListener(Doc::Document* document) override;
    bool updatePreparePrintListener() override;
    bool updatePrintNextCountListener(QList<int>* entityIDs) override;
    void updatePrintContentListener(const QList<QPair<int, QVariant>>& contents) override;
    //! The rows of the mark just reported, to be logged and (save time 1)
    //! recorded after the next mark's check, which counts them as recorded.
    //! False for a tray of parts and for a history on the server (their
    //! claims of the next plate would mix with the ones the report confirms).
    bool takeMarkedContents() override;
    //! False when the record of the mark heard last failed.
    bool markKept() override;
    void updatePrintDocumentProcessListener(PrintDocument* document) override;
    void updatePrintStatusListener(PrintStatus::Status status) override;

signals:
    void paramsSettingChanged();

public slots:
    void notifyRecordListeners();
    bool notifyDuplicateRecordListeners(int entityID, const QVariant& content);
    bool notifyTrySkipDuplicateRecordListeners(int entityID, const QVariant& content);
    void notifyTrySkipDuplicateRecordFinishListeners(int entityID);
    bool notifySkipDuplicateRecordListeners(int entityID, const QVariant& content);

public:
    //! One try of skipping a recorded content: a skip is a skip of the
    //! plate, so every entity of the run whose content advances with the
    //! marks (and every link showing one) advances `steps` steps with
    //! `entity`. An entity that is not one of the active document's
    //! advances alone.
    bool advancePlate(Doc::Entity* entity, Doc::DataUpdateRecorder* recorder, int steps = 1);
    //! Whether a step can give `entity` another content: a variable part of
    //! its own or a link. A recorded fixed text is no skip at all, and its
    //! tries would only step the plate's other serials on.
    static bool canSkip(Doc::Entity* entity);

private:
    //! The duplicate check of the next mark over every part: the contents
    //! the `parts` parts will get, in order, against each recorder's file
    //! and against the other parts of the mark. A content found is refused
    //! or skipped as the entity's settings and the listeners say; a skip
    //! moves the whole plate past it and checks every part again, at most
    //! the entity's tries. False when the run may not go on: `refusedID`
    //! names the entity whose duplicate a listener refused, -1 for a
    //! problem of a file (scheduled for the listeners).
    bool checkPlate(Doc::Document* document, int parts, int* refusedID);
    //! The values of the shared counters for the next mark's `parts` parts,
    //! drawn from the stores into the document's serials (their print copies
    //! follow through the skipped entities). False after scheduling the
    //! problem (code 9) when one cannot be drawn.
    bool drawCounters(Doc::Document* document, int parts);
    //! Contents claimed on the server whose mark the board did not report.
    bool claimsWaiting() const;
    //! The next plate's draws and claims begin, on every server recorder.
    bool beginPlates();
    //! They end: committed when the plate may be marked (keep), else taken
    //! back. False (problem scheduled) when a commit failed.
    bool endPlates(bool keep);
    //! The entities of the document that advance with the marks of a run.
    QList<int> plateEntityIDs(Doc::Document* document) const;

    explicit HistoryRecordManager(PrintRunPort* port, QObject* parent = nullptr);
    ~HistoryRecordManager() override;
    template <class T>
    friend void destructSingleton(T*& slot);

    HistoryRecorder* queryRecorder(const QString& path) const;
    void saveRecord(PrintDocument* document);
    void clearHandler();
    void registerWithTerminal();
    void unregisterFromTerminal();
    void scheduleProblem(int code, const QVariant& data);
    void reportFailedWrite();
    //! updatePrintContentListener of a mark taken by takeMarkedContents.
    void reportHeldMark();
    //! The mark being reported was taken and its record (save time 1) is
    //! still to come: whether one of its rows in recorder holds content.
    bool heldForRecord(const HistoryRecorder* recorder, const QString& content) const;
    void passUnmarkedRecord();
    bool writeSetting(const Core::SettingKey& key, const QVariant& value);

    static HistoryRecordManager* _p_instance;

    PrintRunPort* m_port; //!< the print controller; not owned, may be null

    QList<HistoryRecorder*> recorders;                 //!< owned; the current run's
    QList<HistoryRecordListener*> recordListeners;     //!< not owned
    int pendingCode = 0;
    QVariant pendingData;
    int m_lastEntityID = -1;
    QString m_lastFilePath;
    QPair<int, int> m_lastSharedParts{0, 0};
    int m_notificationsDue = 0; //!< deferred notifications not yet delivered
    QList<HistoryServerTally> m_serverTallies; //!< of the last run's recorders on the server
    QList<int> m_skippedIDs;  //!< entities advanced by a skip during the current check
    int m_runTotal = 0;          //!< marks of the current run (0: no limit)
    int m_runMarks = 0;          //!< marks reported in the current run
    bool m_aheadUnmarked = false; //!< save time 0: the last records wait for their mark
    int m_aheadSteps = 1;         //!< contents those records took (one per placement)
    //! The mark taken at its report and not yet heard: per recorder the rows
    //! of its marked entities.
    QList<QPair<HistoryRecorder*, QList<HistoryMarkRow>>> m_heldMark;
    bool m_holdingMark = false;
    bool m_heldToRecord = false; //!< the held rows are recorded when heard (save time 1)
};

} // namespace Print
