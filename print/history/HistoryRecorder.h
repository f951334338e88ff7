#pragma once

#include "print/PrintExport.h"
#include "print/history/HistoryMarkRow.h"
#include "print/history/HistoryStore.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

class QIODevice;
class QTextCodec;

namespace Doc {
class Document;
class Entity;
}

namespace Print {

class PrintDocument;

//! One history database file (table markLog): created on first use, one row
//! per marked entity, duplicate counts, overflow by deleting the oldest rows
//! or by continuing in a numbered follow-on file, and CSV export.
//!
//! Storage: SQLite in WAL journal mode with synchronous=NORMAL, so a committed
//! row survives a killed process; a power loss can roll back the commits made
//! since the last checkpoint (see docs/history.md).
//!
//! Threads: main thread only (the print controller's listener calls); the
//! named connections belong to the thread that made them. Nothing is locked.
class VXPRINT_EXPORT HistoryRecorder {
public:
    enum State {
        NoError = 0,
        NoOutputPath = 1,        //!< set by the manager only: an entity without a file path
        DatabaseNotOpen = 2,     //!< the file failed to open, or cannot be written
        WriteFailed = 3,
        DuplicateContent = 4,
        SkipDuplicateFailed = 5,
        NoNextFile = 7,
        RemoveFailed = 8,
        CounterFailed = 9        //!< a shared counter gave no value (past its end, or the store failed)
    };

    HistoryRecorder(int savePeriodType, int periodValue, int duplicateCheckRange, const QString& path);
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    //! A database file with the markLog schema exists at the path afterwards.
    static bool makeRecordFile(const QString& path);
    //! Creates the file if missing and opens this recorder's connection on it.
    void openDatabase(const QString& path);

    QString filePath() const { return m_filePath; }
    int recordState() const { return m_state; }
    //! Why the file was refused when it was opened (state 2); empty otherwise.
    QString errorText() const { return m_errorText; }
    //! Rows as last counted and since incremented; -1 when no count was read.
    int recordCount() const { return m_recordCount; }
    //! Identifiers of the entities recording into this file, in the order added.
    QList<int> recordEntityIDs() const { return m_recordEntityIDs; }
    //! The name of this recorder's connection (unique per full file path).
    QString connectionName() const { return m_database.connectionName(); }

    void addEntityID(int id);
    //! States 4 and 5 go back to 0; other states stay.
    void clearDuplicateState();

    //! The entities whose records go to this file for a run: the print
    //! document's copies when both print modes are 0, else the document's.
    QList<Doc::Entity*> recordedEntities(PrintDocument* document);
    //! True when the entity's text may be marked; else content holds the text.
    bool checkEntityDuplicate(Doc::Entity* entity, QString& content);
    bool checkDocumentDuplicates(PrintDocument* document, int& entityID, QString& content);
    //! 1 when the content is recorded in this file or its follow-on chain,
    //! 0 when not; -1 when the file cannot answer (state 2) or an earlier
    //! problem blocks it (its state stays).
    int contentRecorded(const QString& content);
    //! The same over the given entities.
    bool checkEntitiesDuplicates(const QList<Doc::Entity*>& entities, int& entityID, QString& content);
    //! The document's own entities of recordEntityIDs, in that order (they
    //! hold the content of the next mark while a run goes on).
    QList<Doc::Entity*> documentEntities(Doc::Document* document) const;
    //! Every recorded entity written in one transaction; true only in state 0.
    bool saveRecords(PrintDocument* document);
    //! The same for the given entities.
    bool saveEntityRecords(const QList<Doc::Entity*>& entities);
    bool saveToRecord(Doc::Entity* entity);
    //! The row an entity's record holds now.
    static HistoryMarkRow rowOf(Doc::Entity* entity);
    //! Rows taken earlier, written in one transaction; true only in state 0.
    //! A switch to a follow-on file reaches the document through
    //! moveDocumentTo. Not for a recorder on the server.
    bool saveRows(const QList<HistoryMarkRow>& rows);
    //! After a switch to a follow-on file: the document's entities of this
    //! file take it as their output path and the document counts as changed,
    //! so that its save keeps the path. Nothing without a switch.
    void moveDocumentTo(Doc::Document* document);
    //! The stored output path that names the follow-on file next: a relative
    //! stored path stays relative.
    static QString followOnPath(const QString& stored, const QString& next);

    //! Rows of markLog whose content equals the text exactly, in this file
    //! and the other files of its follow-on chain; -1 when one cannot be read.
    int duplicateCount(const QString& content);

    //! The follow-on file of a full file; empty when the path names no file.
    static QString nextRecordFile(const QString& path);
    //! The rows as CSV (no header; RFC 4180 quoting of text fields), written
    //! through a temporary file; false (and no file) when the database has no
    //! row or cannot be read.
    static bool exportToCsv(const QString& dbFile, const QString& csvFile, int columns, const QString& codecName);
    //! The rows of dbFile as CSV into out, in the codec, after a header row
    //! of the column names when asked; false when the database has no row
    //! or cannot be read, or the device refuses a write.
    static bool writeCsv(const QString& dbFile, QIODevice* out, int columns, QTextCodec* codec, bool header);
    //! "line,type,name,content,date,time" for the selected columns, with its line feed.
    static QByteArray csvHeader(int columns);
    static QString entityTypeName(int type);

    //! The statements that create the markLog schema, in order.
    static QStringList schemaStatements();
    //! A text field as RFC 4180 writes it: quoted, inner quotes doubled, when
    //! it holds a comma, a double quote, a carriage return or a line feed.
    static QString csvField(const QString& text);

    //! The store of a recorder on the history server (HistoryServer); null
    //! for a file.
    HistoryStore* serverStore() const { return m_server.get(); }
    //! Where the shared counters of this recorder's entities live: the
    //! server's history, else a store on the file (opened on first use).
    HistoryStore* counterStore(QString* error);
    //! On the server the duplicate check claims a content it finds free, so
    //! that no other station can take it; off for a check after the run's
    //! last mark, which no mark follows.
    void setClaiming(bool on) { m_claiming = on; }
    //! The contents just marked: on the server their claims become marks;
    //! nothing for a file (it records them when they are saved).
    bool confirmMarked(const QList<Doc::Entity*>& entities);
    //! Contents this recorder claimed on the server and whose mark was not
    //! reported yet, in claim order.
    QStringList claimedWaiting() const { return m_claimed; }
    //! The plate's draws and claims as one transaction of the server (see
    //! HistoryStore::beginPlate); true without a server.
    bool beginPlate();
    //! Commits them (keep) or takes them back; a failed commit is a failure
    //! of the server (state 2): nothing of the plate was claimed.
    bool endPlate(bool keep);
    //! What this recorder's run did on the server (empty location for a file).
    HistoryServerTally serverTally() const;

    //! Rows per page of the CSV export.
    static const int kExportPageRows = 100000;
    //! How long a write waits for another process's write lock (ms).
    static const int kBusyTimeoutMs = 250;

private:
    void openServer(const QString& path);
    //! isRecorded() on the server: a claim, or a look when not claiming.
    int serverRecorded(const QString& content);
    bool saveServerRecords(const QList<Doc::Entity*>& entities);
    //! The server failed: state, and the text naming what is claimed and not marked.
    void serverFailed(int state);

    bool isBlocked() const;
    //! 1 recorded, 0 not; -1 (and state 2) when a file cannot answer.
    int isRecorded(const QString& content);
    //! Read-only counts on the other files of the follow-on chain; false
    //! (and state 2) when one of them is not a history file.
    bool openChain(const QString& path);
    void closeChain();
    //! The connection can take a write lock (not read-only, not locked, not corrupt).
    bool probeWritable(QString* error);
    void prepareStatements();
    int countRows();
    //! The settings a row is written with, read once per transaction.
    struct RowSettings {
        bool dateTime;
        int limit;
        int strategy;
    };
    static RowSettings rowSettings();
    //! Rows in one transaction, each with its entity (owners[i], or none).
    bool writeRows(const QList<HistoryMarkRow>& rows, const QList<Doc::Entity*>& owners);
    //! One row in the open transaction; owner (may be null) takes the
    //! follow-on file's path when the file switches.
    bool saveRow(const HistoryMarkRow& row, Doc::Entity* owner, const RowSettings& settings);
    //! The date and time texts of a row, made once per second.
    void stampTexts(QString* dateText, QString* timeText);

    int m_savePeriodType;
    int m_periodValue;
    int m_duplicateCheckRange;
    QString m_filePath;
    int m_state = NoError;
    QList<int> m_recordEntityIDs;
    int m_recordCount = -1;
    QSqlDatabase m_database;
    QString m_errorText;
    bool m_switched = false;  //!< a follow-on file not yet passed to the document
    QSqlQuery m_countQuery;   //!< prepared duplicate count on m_database
    QSqlQuery m_insertQuery;  //!< prepared insert on m_database
    QStringList m_chainNames;        //!< connections of the other chain files
    QStringList m_chainFiles;        //!< their files, in chain order
    QList<QSqlQuery> m_chainCounts;  //!< a prepared duplicate count on each
    std::unique_ptr<HistoryStore> m_server;    //!< the history on the server, when one is used
    std::unique_ptr<HistoryStore> m_fileStore; //!< the file's counters, opened on first use
    bool m_claiming = true;
    QStringList m_claimed;           //!< claimed on the server, mark not reported yet
    bool m_plateOpen = false;        //!< the plate's transaction is open (its claims are not yet kept)
    int m_serverMarked = 0;          //!< marks of this run the server holds as marked
    QStringList m_leftClaimed;       //!< claims of this run left without their mark
    QStringList m_leftDrawn;         //!< draws of this run left without a claim
    qint64 m_stampSecond = -1;       //!< the local second of m_stampDate and m_stampTime
    QString m_stampDate;
    QString m_stampTime;
};

} // namespace Print
