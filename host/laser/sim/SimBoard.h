#pragma once
// The simulated laser board: the default backend of Laser::CmdExecuteWin.
// It runs on its own thread, reads the flat print data as a board would,
// refuses bad pieces, marks with a motion model scaled by a time factor
// (0 = instant), asks for documents and reports result records from its
// thread, and keeps what it marked for rendering. Behaviour in
// docs/board-simulator.md.
//
// Threads: every public function may be called from any thread. The board
// thread (m_thread) executes pieces and delivers document requests and result
// records; it never holds m_mutex while it delivers, so listeners may call
// back into the board. m_mutex guards every member below it.
#include "laser/Board.h"
#include "laser/LaserExport.h"
#include "laser/sim/FlatPieceInfo.h"
#include "laser/sim/FlatReadError.h"
#include "laser/sim/SimBoardState.h"
#include "laser/sim/SimBoardStatistics.h"
#include "laser/sim/SimPieceExecutor.h"
#include "laser/sim/SimRenderOptions.h"
#include "laser/sim/SimStroke.h"
#include "laser/PrintResultData.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Laser {
namespace Sim {

class VXLASER_EXPORT SimBoard : public Board
{
public:
    //! Takes the time factor and the field size from LaserConfig.
    SimBoard();
    //! Stops the board thread; pending records and requests are dropped.
    ~SimBoard() override;

    // Board
    QString name() const override;
    bool sendDocument(const QByteArray& piece, DocumentSerialNumber* serial) override;
    bool switchMark(int on, bool standalone) override;
    bool setPrintCount(const PrintCountParams& params) override;
    bool setPrintMode(const PrintModeParams& params) override;
    bool ioConfig(const IOConfigParams& params) override;
    bool laserCalibrate(const LaserCalibratParams& params) override;
    bool infraredCalibrate(const InfraredCalibParams& params) override;
    bool laserParams(const LaserDriverParams& params) override;
    bool analogSpecProcess(const LaserSpecProcessData& data) override;
    bool infraredPreview(const InfraredPreviewData& data) override;
    bool redSingleWalk(const InfraredMoveParams& params) override;
    bool outputLaserReady(int on) override;
    bool printFifoEmpty() override;
    void clearPrintData() override;
    int queryLaserStatus() override;

    // Configuration
    void setTimeFactor(double factor);          //!< 0 instant, 1 real time
    double timeFactor() const;
    void setFieldSizeMm(double mm);             //!< edge of the square field, mm
    double fieldSizeMm() const;
    void setRequestPeriodMs(int ms);            //!< pause between document requests, ms (default 5)

    // Inputs (key word bits: 1 start, 2 stop, 4 forbid, 8 red light, 16 extension, 32 trigger)
    //! Presses and releases keys: a record with the bits set, then one without.
    void pressKey(int bits);
    //! Holds (down) or releases keys; a record when the word changes.
    void setKeysDown(int bits, bool down);
    //! A trigger pulse: starts one document in start mode 1 while marking; records as pressKey(32).
    void trigger();
    //! The outside forbid-marking input (bit 4): no document starts while it is set.
    void setForbid(bool forbid);

    // Faults
    //! Refuses a command by its CmdExecuteWin name ("executeSwitchMark", "executeSendDocument", ...).
    void setCommandRefused(const QString& command, bool refused = true);
    void setRefuseSends(bool refuse);           //!< shorthand for "executeSendDocument"
    //! Laser status reported and queried; non-zero is an alarm and no document starts.
    void setLaserAlarm(int status);
    void clearFaults();

    // Observation
    SimBoardState state() const;
    SimBoardStatistics statistics() const;
    void resetStatistics();
    FlatReadError lastFormatError() const;      //!< why the last bad piece was refused
    QVector<SimStroke> strokes() const;         //!< everything done on the field since clearField()
    //! Whether the board keeps its strokes for strokes(), documentStrokes() and
    //! render() (default true). A run that neither renders nor checks the field
    //! turns it off: the field memory then holds nothing.
    void setKeepStrokes(bool keep);
    bool keepsStrokes() const;
    void clearField();
    //! Documents finished since clearField() whose strokes are on the field.
    int documentsOnField() const;
    //! The strokes of the n-th document finished since clearField() (1 the
    //! first); empty when it has not finished or its strokes were released.
    QVector<SimStroke> documentStrokes(int n) const;
    //! Forgets the strokes of the documents up to the n-th, so a long run
    //! rendered mark by mark does not fill the field memory.
    void releaseDocumentStrokes(int n);
    //! The field, or with strokes given just those; options.fieldSizeMm is
    //! taken from the board.
    QImage render(const SimRenderOptions& options = SimRenderOptions()) const;
    QImage render(const QVector<SimStroke>& strokes, const SimRenderOptions& options) const;
    //! Writes render() as PNG through a temporary file.
    bool saveRender(const QString& path, const SimRenderOptions& options, QString* error = nullptr) const;
    //! Writes an image as PNG through a temporary file.
    static bool saveImage(const QImage& image, const QString& path, QString* error = nullptr);
    //! Blocks until the board thread has nothing to do right now (true) or the time-out passed.
    bool waitIdle(int timeoutMs = 5000) const;
    //! Blocks until at least count documents finished since creation or resetStatistics().
    bool waitForDocuments(int count, int timeoutMs = 5000) const;

private:
    using Clock = std::chrono::steady_clock;

    static constexpr int kMaxHeldPieces = 2; //!< pieces held at once (marking and waiting); more are refused
    static constexpr int kKeyForbid = 4;     //!< key word bit of the forbid-marking input

    struct HeldPiece
    {
        QByteArray bytes;
        FlatPieceInfo info;
    };

    struct Outgoing
    {
        bool isResult = true;
        PrintResultData result;
        DocumentSerialNumber serial;
    };

    void run();
    bool startNextPiece(std::unique_lock<std::mutex>& lock);
    void executePiece(std::unique_lock<std::mutex>& lock, const FlatPieceInfo& info);
    void sleepModel(std::unique_lock<std::mutex>& lock, double scaledUs);
    void finishDocument(const HeldPiece& piece);
    void deliverOutgoing(std::unique_lock<std::mutex>& lock);
    void maybeRequest(Clock::time_point now);
    void updateStarving(Clock::time_point now);
    //! Adds one wait for data (under the board lock).
    void addStarvedWait(qint64 us);
    bool repeatAllowed() const;
    bool gatesOpen(Clock::time_point now) const;
    bool isRefused(const char* command) const;
    void queueResult();
    void kick();
    void dropHeldPieces();
    void appendStrokes(const QVector<SimStroke>& strokes);
    Clock::duration scaledMs(int ms) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;              //!< wakes the board thread
    mutable std::condition_variable m_changed;   //!< wakes waitIdle / waitForDocuments
    std::thread m_thread;                        //!< the board thread; joined by the destructor

    // Guarded by m_mutex.
    bool m_quit = false;
    bool m_kick = false;                         //!< new work for the board thread
    bool m_idle = false;                         //!< the board thread waits with nothing to do
    QList<HeldPiece> m_pieces;                   //!< at most 2; [0] is marked while m_executing
    std::optional<HeldPiece> m_repeatPiece;      //!< last single-piece document, for repeats
    std::optional<HeldPiece> m_lastPiece;        //!< last accepted piece, traced by the red light
    bool m_executing = false;
    bool m_abortPiece = false;                   //!< clear or switch-off while a piece is marked
    bool m_inDocument = false;                   //!< between a document's first and last piece
    double m_documentModelUs = 0.0;              //!< model time of the document in progress, us
    int m_lastPrintTimeMs = 0;                   //!< model time of the last finished document, ms
    bool m_marking = false;
    bool m_standalone = false;
    int m_printMode = 0;
    int m_startMode = 0;
    int m_intervalMs = 0;                        //!< ms between documents in start mode 2
    int m_startDelayMs = 0;                      //!< ms before the first document
    int m_printCount = 0;
    int m_printTotal = 0;                        //!< marks per run, 0 = unlimited
    int m_runCount = 0;
    int m_pendingTriggers = 0;
    int m_keys = 0;
    int m_laserStatus = 0;
    bool m_laserReady = false;
    bool m_redLight = false;
    int m_redLightSpeed = 0;                     //!< mm/s
    DocumentSerialNumber m_serial;
    double m_timeFactor = 1.0;
    int m_requestPeriodMs = 5;
    bool m_requestNow = false;
    Clock::time_point m_lastRequest;
    Clock::time_point m_nextStartAllowed;
    std::optional<Clock::time_point> m_starvedSince;
    QSet<QString> m_refused;
    FlatReadError m_lastFormatError;
    SimBoardStatistics m_stats;
    bool m_keepStrokes = true;
    QVector<SimStroke> m_strokes;
    qint64 m_strokeBase = 0;                     //!< strokes released before m_strokes[0]
    QVector<qint64> m_documentEnds;              //!< stroke count at the end of each finished document
    QList<Outgoing> m_outgoing;                  //!< records and requests to deliver, in order
    bool m_delivering = false;                   //!< the board thread is inside a listener call
    SimPieceExecutor m_executor;                 //!< the galvo; used by the board thread under m_mutex
};

} // namespace Sim
} // namespace Laser
