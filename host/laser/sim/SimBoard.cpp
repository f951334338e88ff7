// The simulated board's commands (the calls of the board library) and the
// controls the tests and vxmark drive; the board thread that marks what was
// sent is in SimBoardThread.cpp.
#include "laser/sim/SimBoard.h"

#include "core/ConsoleSingleton.h"
#include "laser/BoardFactory.h"
#include "laser/LaserConfig.h"
#include "laser/sim/FlatPieceReader.h"
#include "laser/sim/SimFieldRenderer.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace Laser {
namespace Sim {

namespace {

constexpr int kMaxStrokes = 1000000;       // field memory; further strokes are counted as dropped
// A bit mask within the key status, not a key number: 32 is bit 5.
constexpr int kKeyTrigger = 32;

// Registers "sim" with the board factory when the library is loaded, which
// makes it the default backend of CmdExecuteWin.
const bool kRegistered = [] {
    BoardFactory::registerBackend(QStringLiteral("sim"), [] { return new SimBoard(); });
    return true;
}();

} // namespace

SimBoard::SimBoard()
{
    (void)kRegistered;
    LaserConfig* config = LaserConfig::instance();
    // A negative factor from the configuration becomes 0, as in setTimeFactor().
    m_timeFactor = std::max(0.0, config->timeFactor());
    m_executor.setFieldSizeMm(config->laserCalibParams().region());
    // Started last, because run() may use the members at once; until here the constructor can set
    // them without the lock.
    m_thread = std::thread([this] { run(); });
}

SimBoard::~SimBoard()
{
    {
        // The flags change under the mutex so that the board thread cannot miss the wake between
        // testing them and going to sleep. The block ends before join(), since the thread needs
        // the mutex to finish.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_abortPiece = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

QString SimBoard::name() const
{
    return QStringLiteral("sim");
}

// ---- commands ----------------------------------------------------------

bool SimBoard::isRefused(const char* command) const
{
    // The caller must hold m_mutex, because setCommandRefused() can change the set at any time.
    return m_refused.contains(QLatin1String(command));
}

// Call with m_mutex held after a change the board thread has to look at. Clearing m_idle here
// keeps a waitIdle() that follows at once from returning on the idle state of before the change.
void SimBoard::kick()
{
    m_kick = true;
    m_idle = false;
    m_wake.notify_all();
}

bool SimBoard::sendDocument(const QByteArray& piece, DocumentSerialNumber* serial)
{
    const FlatPieceReader reader(piece);  // no lock needed: the reader is local
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before the format, so a refused send counts as a refused piece but not as a format
    // error.
    if (isRefused("executeSendDocument")) {
        ++m_stats.piecesRefused;
        return false;
    }
    if (!reader.isValid()) {
        ++m_stats.piecesRefused;
        ++m_stats.formatErrors;
        m_lastFormatError = reader.error();
        Core::ConsoleSingleton::instance()->warning("SimBoard::sendDocument:: refused piece of %d bytes, %s.",
                                                    piece.size(), qPrintable(reader.error().toString()));
        return false;
    }
    // While marking is off the piece sent last replaces a waiting one (a
    // preview, or the first piece of a run), so nothing stale gets marked.
    if (!m_marking && !m_pieces.isEmpty() && !m_executing)
        m_pieces.clear();
    if (m_pieces.size() >= kMaxHeldPieces) {
        ++m_stats.piecesRefused;
        return false;
    }
    // The decoded form is held together with the bytes, so the piece need not be parsed again. The
    // copy in m_lastPiece outlives the queue and lets infraredPreview() trace it later.
    const HeldPiece held{piece, reader.piece()};
    m_pieces.append(held);
    m_lastPiece = held;
    ++m_stats.piecesAccepted;
    // The number advances only for an accepted piece. The caller's object is updated in place and
    // copied, so both sides hold the same number; with a null pointer the board advances its own.
    if (serial) {
        serial->setIndex(serial->index() + 1);
        m_serial = *serial;
    } else {
        m_serial.setIndex(m_serial.index() + 1);
    }
    // Raised only while marking, so a piece sent for a preview sets no request.
    if (m_marking)
        m_requestNow = true;
    kick();
    return true;
}

bool SimBoard::switchMark(int on, bool standalone)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isRefused("executeSwitchMark"))
        return false;
    // Switching on resets the counters of the run but keeps the held pieces, so a first piece may
    // be sent beforehand. Switching off drops them.
    if (on) {
        m_marking = true;
        m_standalone = standalone;
        m_runCount = 0;
        m_pendingTriggers = 0;
        m_inDocument = false;
        // The delay counts from this call and uses the stored value, so setPrintMode() has to come
        // first.
        m_nextStartAllowed = Clock::now() + scaledMs(m_startDelayMs);
        m_requestNow = true;
    } else {
        m_marking = false;
        dropHeldPieces();
    }
    kick();
    return true;
}

// Call with m_mutex held. The abort flag is raised only while a piece executes, so that an idle
// board is not left with one that could hit the next piece.
void SimBoard::dropHeldPieces()
{
    m_pieces.clear();
    m_repeatPiece.reset();
    if (m_executing)
        m_abortPiece = true;
    m_inDocument = false;
    m_documentModelUs = 0.0;
}

bool SimBoard::setPrintCount(const PrintCountParams& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isRefused("executeSetPrintCount") || params.total() < 0)
        return false;
    m_printCount = params.finishedCount();
    m_printTotal = params.total();
    return true;
}

bool SimBoard::setPrintMode(const PrintModeParams& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const StaticPrintParams s = params.staticParams();
    // Start mode 3 does not exist and is refused like any other unknown value; a refusal leaves
    // all settings as they were.
    const int mode = static_cast<int>(s.mode());
    if (isRefused("executeSetPrintMode") || (mode != 0 && mode != 1 && mode != 2 && mode != 4))
        return false;
    m_printMode = params.mode();
    m_startMode = mode;
    m_intervalMs = std::max(0, s.continusIntervalTime());
    m_startDelayMs = std::max(0, s.startDelayTime());
    return true;
}

// The settings have no effect on the simulation: the call succeeds unless the command is set to be
// refused. infraredCalibrate(), laserParams() and analogSpecProcess() work the same way.
bool SimBoard::ioConfig(const IOConfigParams&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !isRefused("executeIOConfig");
}

bool SimBoard::laserCalibrate(const LaserCalibratParams& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isRefused("executeLaserCalibrate") || params.region() <= 0.0)
        return false;
    m_executor.setFieldSizeMm(params.region());
    return true;
}

bool SimBoard::infraredCalibrate(const InfraredCalibParams&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !isRefused("executeInfraredCalibrate");
}

bool SimBoard::laserParams(const LaserDriverParams&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !isRefused("executeLaserParams");
}

bool SimBoard::analogSpecProcess(const LaserSpecProcessData&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !isRefused("executeAnalogSpecProcess");
}

// Draws the red light path onto the field: the outline of the piece sent last, or the rectangle
// between two corners. Stopping only turns the light off; strokes already drawn stay. An outline
// without any accepted piece fails.
bool SimBoard::infraredPreview(const InfraredPreviewData& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isRefused("executeInfraredPreview"))
        return false;
    if (!data.isStart()) {
        m_redLight = false;
        return true;
    }
    QVector<SimStroke> trace;
    if (data.enableOutline()) {
        if (!m_lastPiece)
            return false;
        // The piece sent for the preview is traced, not marked.
        for (int i = m_pieces.size() - 1; i >= (m_executing ? 1 : 0); --i) {
            // Searches from the newest piece and removes one match only. The lower bound of the
            // loop spares the first piece while one is executing.
            if (m_pieces.at(i).bytes == m_lastPiece->bytes) {
                m_pieces.removeAt(i);
                break;
            }
        }
        // A separate executor starts from the current position, so the trace does not move the
        // board's own galvo or change its outputs.
        SimPieceExecutor tracer(m_executor.fieldSizeMm());
        tracer.setPosition(m_executor.position());
        for (const FlatSegmentInfo& segment : m_lastPiece->info.segments) {
            tracer.beginSegment(segment.layer);
            for (const FlatRecordInfo& record : segment.records)
                tracer.execute(record, &trace);
        }
        // Jumps had to be executed to reach the right positions but are not shown. This must
        // happen before the strokes are relabelled below, which would leave no Jump to find.
        trace.erase(std::remove_if(trace.begin(), trace.end(),
                                   [](const SimStroke& s) { return s.kind == SimStroke::Jump; }),
                    trace.end());
    } else {
        const QPoint a = data.topLeftPt();
        const QPoint b = data.bottomRightPt();
        // Corners (0,0) and (10,5) give (0,5) and (10,0), so the four strokes run round the
        // rectangle and close at the first corner.
        const QPoint c1(a.x(), b.y());
        const QPoint c2(b.x(), a.y());
        trace = {SimStroke{SimStroke::Mark, a, c1, 0}, SimStroke{SimStroke::Mark, c1, b, 0},
                 SimStroke{SimStroke::Mark, b, c2, 0}, SimStroke{SimStroke::Mark, c2, a, 0}};
    }
    for (SimStroke& s : trace) {
        s.kind = SimStroke::RedLight;
        s.grey = 0;
    }
    appendStrokes(trace);
    m_redLight = true;
    m_redLightSpeed = data.speed();
    return true;
}

bool SimBoard::redSingleWalk(const InfraredMoveParams& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isRefused("executeRedSingleWalk"))
        return false;
    // The position is left alone during execution, because the piece being marked is using it.
    if (params.usePos() && !m_executing)
        m_executor.setPosition(QPoint(params.xPos(), params.yPos()));
    m_redLight = params.infraredValid();
    if (m_redLight) {
        // A stroke of no length shows the spot where the light rests.
        const QPoint at = m_executor.position();
        appendStrokes({SimStroke{SimStroke::RedLight, at, at, 0}});
    }
    return true;
}

bool SimBoard::outputLaserReady(int on)
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (isRefused("executeOutputLaserReady"))
            return false;
        // Compared before the assignment so that repeated calls with the same state log nothing;
        // the log call itself runs after the lock is released.
        changed = m_laserReady != (on != 0);
        m_laserReady = (on != 0);
    }
    if (changed)
        Core::ConsoleSingleton::instance()->log("SimBoard::outputLaserReady:: laser-ready output %s.", on ? "on" : "off");
    return true;
}

bool SimBoard::printFifoEmpty()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isRefused("executeGetPrintFifoEmpty"))
        return false;
    // An empty queue is not enough: dropHeldPieces() clears it while a piece may still be
    // executing. A refused command also answers false, the same as a full queue.
    return m_pieces.isEmpty() && !m_executing;
}

void SimBoard::clearPrintData()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isRefused("executeClearPrintData"))
        return;
    // Marking stays switched on, so a run can go on with newly sent pieces.
    dropHeldPieces();
    kick();
}

int SimBoard::queryLaserStatus()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isRefused("executeQueryLaserStatus"))
        return -1;
    return m_laserStatus;
}

// ---- configuration, inputs, faults -------------------------------------

void SimBoard::setTimeFactor(double factor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeFactor = std::max(0.0, factor);
    kick();
}

double SimBoard::timeFactor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeFactor;
}

void SimBoard::setFieldSizeMm(double mm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_executor.setFieldSizeMm(mm);
}

double SimBoard::fieldSizeMm() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_executor.fieldSizeMm();
}

void SimBoard::setRequestPeriodMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero and negative periods become 1 ms, so the period is never empty.
    m_requestPeriodMs = std::max(1, ms);
    kick();
}

// Call with m_mutex held, and kick() afterwards. The record copies the counters, keys and status
// of this moment, so the caller must change them first.
void SimBoard::queueResult()
{
    PrintResultData r;
    r.setPrintCount(m_printCount);
    r.setKeyStatus(m_keys);
    r.setStatus(m_laserStatus);
    r.setPrintTime(m_lastPrintTimeMs);
    m_outgoing.append(Outgoing{true, r, DocumentSerialNumber()});
}

void SimBoard::pressKey(int bits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int before = m_keys;
    // A press makes two records, down and up. With key bits 1 already held, bits 32 give 33 and
    // then 1. The lock is held throughout, so state() never shows the short press.
    m_keys |= bits;
    queueResult();
    m_keys = before;
    queueResult();
    kick();
}

void SimBoard::setKeysDown(int bits, bool down)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Releasing bits 4 from a status of 5 leaves 1. If nothing changes, no record is queued.
    const int keys = down ? (m_keys | bits) : (m_keys & ~bits);
    if (keys == m_keys)
        return;
    m_keys = keys;
    queueResult();
    kick();
}

void SimBoard::trigger()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A trigger counts only during a run in start mode 1, but the key records are sent in any
        // case.
        if (m_marking && m_startMode == 1)
            ++m_pendingTriggers;
    }
    // Called outside the block above because pressKey() takes the same mutex, which is not
    // recursive.
    pressKey(kKeyTrigger);
}

void SimBoard::setForbid(bool forbid)
{
    setKeysDown(kKeyForbid, forbid);
}

void SimBoard::setCommandRefused(const QString& command, bool refused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (refused)
        m_refused.insert(command);
    else
        m_refused.remove(command);
}

void SimBoard::setRefuseSends(bool refuse)
{
    setCommandRefused(QStringLiteral("executeSendDocument"), refuse);
}

void SimBoard::setLaserAlarm(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (status == m_laserStatus)
        return;
    m_laserStatus = status;
    queueResult();
    kick();
}

// Lifts all refusals and the alarm, with a record only if there was an alarm. Keys held down, such
// as the forbid input, stay as they are.
void SimBoard::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refused.clear();
    if (m_laserStatus != 0) {
        m_laserStatus = 0;
        queueResult();
    }
    kick();
}

// ---- observation --------------------------------------------------------

SimBoardState SimBoard::state() const
{
    // One lock covers all the fields, so they describe the same moment.
    std::lock_guard<std::mutex> lock(m_mutex);
    SimBoardState s;
    s.marking = m_marking;
    s.standalone = m_standalone;
    s.printMode = m_printMode;
    s.startMode = m_startMode;
    s.intervalMs = m_intervalMs;
    s.startDelayMs = m_startDelayMs;
    s.printCount = m_printCount;
    s.printTotal = m_printTotal;
    s.runCount = m_runCount;
    s.piecesHeld = m_pieces.size();
    s.executing = m_executing;
    s.pendingTriggers = m_pendingTriggers;
    s.serial = m_serial;
    s.keyStatus = m_keys;
    s.laserStatus = m_laserStatus;
    s.laserReady = m_laserReady;
    s.redLight = m_redLight;
    s.galvo = m_executor.position();
    s.outputs = m_executor.outputs();
    s.timeFactor = m_timeFactor;
    s.fieldSizeMm = m_executor.fieldSizeMm();
    return s;
}

SimBoardStatistics SimBoard::statistics() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SimBoardStatistics s = m_stats;
    if (m_starvedSince) {
        // A wait still in progress is added to the copy as if it ended now; m_stats is untouched,
        // so repeated calls do not count it twice.
        const qint64 open = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *m_starvedSince).count();
        if (s.starvedWaits++ == 0)
            s.firstStarvedUs = open;
        s.starvedUs += open;
    }
    // Short waits add up: the total is rounded once, not every wait.
    s.starvedMs = s.starvedUs / 1000;
    return s;
}

void SimBoard::resetStatistics()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stats = SimBoardStatistics();
    // A wait in progress starts afresh, so its time before the reset is not counted later.
    if (m_starvedSince)
        m_starvedSince = Clock::now();
}

FlatReadError SimBoard::lastFormatError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastFormatError;
}

QVector<SimStroke> SimBoard::strokes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A deep copy: the board thread goes on appending to its own buffer.
    return QVector<SimStroke>(m_strokes.begin(), m_strokes.end());
}

void SimBoard::setKeepStrokes(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepStrokes = keep;
}

bool SimBoard::keepsStrokes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keepStrokes;
}

void SimBoard::clearField()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strokes.clear();
    // Document ends count strokes from the last clearing, so the three must be reset together.
    m_strokeBase = 0;
    m_documentEnds.clear();
}

int SimBoard::documentsOnField() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_documentEnds.size();
}

QVector<SimStroke> SimBoard::documentStrokes(int n) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (n < 1 || n > m_documentEnds.size())
        return {};
    // Ends are absolute, while m_strokes starts at m_strokeBase. With ends 10 and 25, document 2
    // covers strokes 10 to 24; once document 1 is released the base is 10 and the same document
    // lies at 0 to 14. Document 1 then gives an empty list.
    const qint64 begin = std::max(n > 1 ? m_documentEnds.at(n - 2) : 0, m_strokeBase) - m_strokeBase;
    const qint64 end = m_documentEnds.at(n - 1) - m_strokeBase;
    if (end <= begin)
        return {};
    return QVector<SimStroke>(m_strokes.begin() + begin, m_strokes.begin() + end);
}

void SimBoard::releaseDocumentStrokes(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (n < 1 || m_documentEnds.isEmpty())
        return;
    const qint64 upTo = m_documentEnds.at(std::min(n, int(m_documentEnds.size())) - 1);
    // An n above the number of documents releases them all, and releasing one twice drops nothing.
    // The ends stay in place, so documents keep their numbers; strokes after the last released end
    // remain.
    const int drop = int(std::clamp<qint64>(upTo - m_strokeBase, 0, m_strokes.size()));
    m_strokes.remove(0, drop);
    m_strokeBase += drop;
}

void SimBoard::appendStrokes(const QVector<SimStroke>& strokes)
{
    if (!m_keepStrokes)
        return;
    // With 999990 strokes held and 25 arriving, 10 are stored and 15 counted as dropped. While
    // keeping is off nothing is counted. The caller must hold m_mutex.
    const int room = std::max(0, kMaxStrokes - m_strokes.size());
    const int taken = std::min(room, strokes.size());
    m_strokes.append(strokes.mid(0, taken));
    m_stats.droppedStrokes += strokes.size() - taken;
}

QImage SimBoard::render(const SimRenderOptions& options) const
{
    return render(strokes(), options);
}

QImage SimBoard::render(const QVector<SimStroke>& strokes, const SimRenderOptions& options) const
{
    SimRenderOptions withField = options;
    // Replaces whatever field size the caller put in the options. The lock is taken only to read
    // it, so drawing does not hold up the board thread.
    withField.fieldSizeMm = fieldSizeMm();
    return SimFieldRenderer::render(strokes, withField);
}

bool SimBoard::saveRender(const QString& path, const SimRenderOptions& options, QString* error) const
{
    return saveImage(render(options), path, error);
}

bool SimBoard::saveImage(const QImage& image, const QString& path, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // leaves an existing image as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (!image.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool SimBoard::waitIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits until the queued records are delivered too, not just until marking ends; returns false
    // on timeout.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_idle && m_outgoing.isEmpty() && !m_executing && !m_delivering; });
}

bool SimBoard::waitForDocuments(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts documents in the statistics, so resetStatistics() restarts the count that this waits
    // for.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this, count] { return m_stats.documents >= count && m_outgoing.isEmpty() && !m_delivering; });
}

} // namespace Sim
} // namespace Laser
