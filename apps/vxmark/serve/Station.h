#pragma once
// The marking station: one long-running holder of the print stack, the
// loaded job document, its runs and the history, driven by the protocol
// adapters (TCP line port, Modbus, the operator page). It holds every piece
// of marking state; the adapters translate and keep none.
//
// A run started here is a run of `vxmark mark`: the same PrintRun start
// (admission, history duplicate checks, locks), MarkJournal, MarkSession
// counts, and the document saved after the run with RunOverrides taken back.
//
// Main (Qt) thread only; adapters on other threads post to it.
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Doc { class Document; }

namespace Serve {

//! The result of a station operation: code 0 is success; otherwise one of
//! the protocol's error codes (docs/station-protocol.md) and its text.
struct StationError
{
    int code = 0;
    QString text;

    bool ok() const { return code == 0; }
    static StationError none() { return {}; }
};

//! Error codes every front end shows. Print module refusals are
//! PrintRefusalBase + the print error code (513: outside the field).
enum StationCode {
    CodeSyntax = 400,        //!< unknown command, wrong arguments
    CodeAuthRequired = 401,  //!< the command needs AUTH first
    CodeBadToken = 403,      //!< AUTH with a wrong token
    CodeNotFound = 404,      //!< no such document, entity, job number
    CodeNotAvailable = 405,  //!< the board cannot do it (TRIGGER without the simulated board)
    CodeIdle = 408,          //!< closed after the idle time
    CodeBusy = 409,          //!< a run is going (START, LOAD while marking)
    CodeNotMarking = 410,    //!< STOP or TRIGGER without a run
    CodeNoDocument = 412,    //!< no job document loaded
    CodeLineTooLong = 413,   //!< a line over the limit; the client is closed
    CodeNotUtf8 = 415,       //!< a line that is not UTF-8
    CodeOutOfRange = 422,    //!< a value out of range (OFFSET leaves the field, count)
    CodeOutsideJobs = 423,   //!< LOAD of a path outside the jobs folder
    CodeTooManyClients = 429, //!< the client limit is reached; the client is closed
    CodeInternal = 500,      //!< the document could not be read or saved
    PrintRefusalBase = 500,  //!< + the print error code (2 .. 30)
    CodeDuplicate = 550,     //!< the history refused a content it holds
    CodeRunStopped = 551,    //!< the run ended before its count (stop key, forbid input)
};

//! What STATUS and the page show.
struct StationStatus
{
    QString state;          //!< "empty", "ready", "marking", "waiting", "stopping", "error"
    QString document;       //!< path of the loaded document, "" when none
    int done = 0;           //!< marks of the current or last run
    int total = 0;          //!< marks the run makes (0: until stopped)
    QString nextContents;   //!< texts the next part gets, " | " between entities
    int lastErrorCode = 0;  //!< the last error of a run (0: none)
    QString lastErrorText;
    bool laserReady = false;
    double marksPerMinute = 0.0; //!< over the last minute of marks
    int jobNumber = 0;      //!< the job number of the loaded document (0: not loaded by number)
    double offsetX = 0.0;   //!< OFFSET of the next parts, mm
    double offsetY = 0.0;
    double angle = 0.0;     //!< degrees about the field centre
};

//! One mark the station made.
struct StationMark
{
    QDateTime time;         //!< UTC
    int number = 0;         //!< mark number in its run
    QString contents;
    QString station;        //!< the station's name
};

//! One history row found by find().
struct StationHit
{
    QString file;
    QString content;
    QString date;
    QString time;
};

class Station : public QObject
{
    Q_OBJECT

public:
    struct Config
    {
        QString jobsFolder;          //!< LOAD reads only documents inside it
        QString name;                //!< the station's name in marks and status
        bool allowDuplicates = false; //!< mark contents the history holds
    };
    using StartAnswer = std::function<void(const StationError& error)>;

    //! Starts the print stack. Main thread.
    explicit Station(const Config& config, QObject* parent = nullptr);
    //! Stops a run (shutdown()), closes the document, stops the stack.
    ~Station() override;

    //! Opens a document of the jobs folder (a path relative to it, or an
    //! absolute one inside it); the one loaded before is closed.
    StationError load(const QString& path);
    //! Loads the job numbered n: the document of the jobs folder whose name
    //! starts with the number (7.vxdoc, 007-plate.vxdoc).
    StationError loadJob(int number);
    //! The fixed text of an entity (by name, or by number as "#id") for the next parts.
    StationError setText(const QString& entity, const QString& text);
    //! Moves (mm) and turns (degrees, about the field centre) the whole
    //! document for the next parts; refused when the result leaves the field.
    StationError setOffset(double x, double y, double angle);
    //! Starts a run of count marks (-1: the document's print count, 0: until
    //! stopped). answer gets the outcome at once, or for a start the print
    //! module refused, once its reason arrived (within a fraction of a second).
    void start(int count, const StartAnswer& answer);
    //! Stops the run as the stop key does; the history and document are kept.
    StationError stop();
    //! A part-present trigger into the board.
    StationError trigger();
    //! The operator or line controller saw the error: the "error" state
    //! ends (ready again); the last error stays in the status.
    StationError acknowledge();
    //! Ends a run and waits (events run) until it is over and saved.
    void shutdown();

    StationStatus status() const;
    bool isMarking() const;
    QString stateName() const;
    //! History rows of the content in the loaded document's history files.
    QList<StationHit> find(const QString& content, StationError* error) const;
    //! The last marks made here, oldest first (at most n).
    QList<StationMark> recentMarks(int n) const;
    //! Entity names of the loaded document, in identifier order.
    QStringList entityNames() const;
    QString jobsFolder() const { return m_config.jobsFolder; }
    QString name() const { return m_config.name; }

    //! The marks of the page's list the station keeps.
    static constexpr int RecentMarksKept = 200;

signals:
    //! Mark n of the run was made with these contents.
    void marked(int n, const QString& contents);
    //! The state name changed (stateName()).
    void stateChanged(const QString& state);
    //! A run ended with an error (code, text as in StationError).
    void errorRaised(int code, const QString& text);
    //! A run is over: saved, its history written, the station ready again.
    void runEnded();

private:
    struct Run;

    void setState(const QString& state);
    //! The state of a going run: "waiting" while it waits for a part-present trigger.
    QString runState() const;
    //! Fills the list of last marks from the loaded document's history (a restarted station).
    void loadRecentMarks();
    //! The history files of the loaded document's recorded entities, each once.
    QStringList historyFiles() const;
    void runFinished();
    StationError errorOfRun() const;
    StationError openDocument(const QString& canonicalPath);
    void closeDocument();
    //! The canonical path of a document in the jobs folder, or the error.
    StationError resolveJob(const QString& path, QString* canonical) const;

    Config m_config;
    struct Stack;
    std::unique_ptr<Stack> m_stack;
    Doc::Document* m_document = nullptr;
    QString m_documentPath;
    int m_jobNumber = 0;
    std::unique_ptr<Run> m_run;
    StartAnswer m_pendingAnswer;  //!< a refused start's answer waits for the reason
    QString m_state = QStringLiteral("empty");
    StationError m_lastError;
    int m_done = 0;
    int m_total = 0;
    QList<StationMark> m_recent;
    QElapsedTimer m_clock;          //!< since the station started
    QList<qint64> m_lastMinute;     //!< m_clock times of the marks of the last minute, ms
    bool m_haveOffset = false;
    double m_offset[3] = {0.0, 0.0, 0.0};
};

} // namespace Serve
