/*
 * Turns a print document into pieces of flat print data on one kept thread that takes turns with
 * the supplier's thread. The supplier calls reset() to take the baton, startGenerate() to post a
 * run, then continueAndWait() or its two halves for each piece. During a run the walk leads to the
 * entity callbacks here, which pass geometry to writers sharing one output. The baton covers the
 * buffers, while m_runMutex covers the flags that post a run and report its end.
 */
#include "print/data/PrintFlatDataGenerator.h"

#include "print/data/FlatDataEncoder.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/PathVariant.h"
#include "doc/Entity.h"
#include "doc/FillMarkData.h"
#include "doc/Layer.h"
#include "laser/LaserConfig.h"
#include "laser/LaserDriverParams.h"

#include <algorithm>

namespace Print {

// Members are initialised in the order the header declares them, and later parts take pointers to
// earlier ones, so that order must stay.
PrintFlatDataGenerator::PrintFlatDataGenerator(QObject* parent)
    : QThread(parent)
    , m_output(&m_handOver)
    , m_vector(&m_output)
    , m_raster(&m_output, &m_vector)
    , m_fill(&m_output, &m_vector, this, this)
    , m_walk(&m_output, this)
{
}

PrintFlatDataGenerator::~PrintFlatDataGenerator()
{
    // A paused run has to be interrupted here, or the wait for its end below would never return;
    // with no run it is enough to give the baton back.
    if (m_handOver.supplierHolds()) {
        if (isRunning())
            doInterrupt();
        else
            m_handOver.release();
    }
    m_handOver.wakeGenerator();
    waitForRunEnd();
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        m_quit = true;
    }
    m_runPosted.notify_all();
    {
        // The thread's last access is its report under the mutex: taking
        // the mutex after it is what thread checkers see (not Qt's own wait).
        std::unique_lock<std::mutex> lock(m_runMutex);
        // Without the m_started test this would wait for ever when no thread was ever created,
        // since nobody would report an exit.
        m_runOver.wait(lock, [this] { return !m_started || m_exited; });
    }
    QThread::wait();
}

bool PrintFlatDataGenerator::isRunning() const
{
    // startGenerate() clears m_idle as it posts, so a run counts as running even before the thread
    // has woken for it.
    std::lock_guard<std::mutex> lock(m_runMutex);
    return !m_idle;
}

// ---------------------------------------------------------------------------
// Supplier side
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::reset()
{
    // A thread still paused would keep writing into the buffers cleared
    // below: stop it first.
    if (isRunning() && m_handOver.supplierHolds())
        doInterrupt();
    m_output.resetRun();
    m_walk.setMarkingCount(1);
    m_handOver.take();
}

void PrintFlatDataGenerator::clearPieceData()
{
    m_output.clearPieceData();
}

void PrintFlatDataGenerator::startGenerate(PrintDocument* document)
{
    if (isRunning()) {
        if (m_handOver.isWalking()) {
            Core::ConsoleSingleton::instance()->warning(
                "PrintFlatDataGenerator::startGenerate:: generation still running.");
            return;
        }
        waitForRunEnd(); // past its walk, only ending
    }
    m_output.setDocument(document);
    m_output.setDocumentSplit(false);
    m_output.clearBeyondField();
    m_output.setCutInsidePath(false);
    // Set before the run is posted, so the supplier already sees it as walking and not ended while
    // the thread is still asleep.
    m_handOver.setWalking(true);
    m_handOver.setRunEnded(false);
    if (!QThread::isRunning()) {
        // Where the system refuses real-time scheduling the thread is
        // created with the inherited scheduling instead.
        start(QThread::TimeCriticalPriority);
        if (QThread::isRunning() || isFinished()) {
            std::lock_guard<std::mutex> lock(m_runMutex);
            m_started = true;
        } else {
            // No thread could be created: nothing will be generated, and a
            // caller retrying until the end must not retry for ever.
            Core::ConsoleSingleton::instance()->error("PrintFlatDataGenerator::startGenerate:: thread not started.");
            m_handOver.setWalking(false);
            m_output.setEnd(true);
            m_handOver.setRunEnded(true);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        // Both flags change under one lock, so waitForRunEnd() cannot take a run that is posted
        // but not yet picked up for a finished one.
        m_posted = true;
        m_idle = false;
    }
    m_runPosted.notify_one();
}

void PrintFlatDataGenerator::continueAndWait()
{
    m_handOver.continueAndWait();
}

bool PrintFlatDataGenerator::continueGeneration()
{
    return m_handOver.letGo();
}

void PrintFlatDataGenerator::waitForPiece()
{
    m_handOver.waitHandedOver();
}

void PrintFlatDataGenerator::doInterrupt()
{
    // A document already at its end has nothing to cut short. In either case the baton must go
    // before the wait, because a paused run needs it to finish. The caller no longer holds it
    // afterwards and takes it back with reset() before generating again.
    if (!m_output.isEnd()) {
        m_output.setInterrupted(true);
        Core::ConsoleSingleton::instance()->log("PrintFlatDataGenerator::doInterrupt.");
    }
    m_handOver.release();
    m_handOver.wakeGenerator();
    waitForRunEnd();
}

void PrintFlatDataGenerator::waitForRunEnd()
{
    std::unique_lock<std::mutex> lock(m_runMutex);
    m_runOver.wait(lock, [this] { return m_idle; });
}

QByteArray PrintFlatDataGenerator::pieceData() const
{
    return m_output.piece();
}

// ---------------------------------------------------------------------------
// Thread body
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_runMutex);
            m_runPosted.wait(lock, [this] { return m_posted || m_quit; });
            // Testing m_posted rather than m_quit means a run posted before the quit is still
            // carried out; the thread leaves on the next pass.
            if (!m_posted) {
                m_exited = true; // quit with no run waiting; the last access
                // Notified with the mutex held, so the wake-up is also done before the
                // destructor's wait can return.
                m_runOver.notify_all();
                return;
            }
            m_posted = false;
        }
        m_handOver.beginRun();
        if (!m_output.isEnd()) {
            if (m_output.document())
                m_walk.generateDocument();
            else
                m_output.setEnd(true); // nothing to generate
        }
        m_handOver.endRun();
        {
            // Reported only after endRun(), so whoever returns from waitForRunEnd() knows this run
            // has finished with the buffers.
            std::lock_guard<std::mutex> lock(m_runMutex);
            m_idle = true;
        }
        m_runOver.notify_all();
    }
}

// ---------------------------------------------------------------------------
// Entity callbacks
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::printPath(const Core::PathVariant& path)
{
    const Doc::Entity* entity = m_output.currentEntity();
    const QList<Doc::FillMarkData> fills = entity ? entity->validFillMarkDatas() : QList<Doc::FillMarkData>();
    // Without a valid fill the polygons are marked as lines. Otherwise the same polygon lists are
    // filled once per fill entry, so two entries give two passes, each inside its own parameters
    // if it has them enabled. Points and images follow in both cases.
    if (fills.isEmpty()) {
        printPolygons(path.toPolygonList());
    } else {
        const QList<Core::PolygonList> lists = path.toPolygonLists();
        for (const Doc::FillMarkData& fill : fills) {
            const Laser::SubMarkParams sub = fill.markParams();
            if (sub.enable())
                beginSubMarkParams(sub);
            m_fill.fillPolygonLists(lists, fill.fillData());
            if (sub.enable())
                endSubMarkParams();
        }
        // Strokes are lines of their own: marked once, never filled.
        if (!m_output.isInterrupted())
            printPolygons(path.toStrokes());
    }
    if (!m_output.isInterrupted())
        m_vector.markPoints(path.toPoints());
    if (!m_output.isInterrupted())
        m_raster.printImages(path.toImages());
}

void PrintFlatDataGenerator::printPolygons(const Core::PolygonList& polygons)
{
    if (polygons.isEmpty())
        return;
    const Laser::LaserDriverParams driver = Laser::LaserConfig::instance()->laserDriverParams();
    const bool slowPower = driver.driverType() == Laser::LaserDriverParams::Analog
        && driver.analogParams().enableSlowPowerCtrl();
    // Spiral marking takes precedence over slow power control when both are enabled.
    const bool spiral = m_fill.isSpiralEnabled();
    for (const QPolygonF& polygon : polygons) {
        if (m_output.isInterrupted())
            return;
        // Fewer than two points make no line.
        if (polygon.size() < 2)
            continue;
        if (spiral)
            m_fill.spiralMarkPolygon(polygon);
        else if (slowPower)
            m_vector.printSlowPowerPolygon(polygon);
        else
            m_vector.printPlainPolygon(polygon);
    }
}

void PrintFlatDataGenerator::printPolygonLoop(const QPolygonF& polygon)
{
    m_vector.printPolygonLoop(polygon);
}

void PrintFlatDataGenerator::addDelay(int ms)
{
    // A negative pause is no pause (rather than a huge unsigned one).
    const qint64 value = qint64(std::max(ms, 0)) * 1000;
    // Computed in 64 bits because int would overflow from 2147484 ms on. For example 5 ms gives
    // 5000, -5 ms gives 0, and anything from 4294968 ms up is held at the largest 32-bit value.
    m_output.appendRecord(makeDelayRecord(value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : quint32(value)));
}

// Writes the set into the data and pushes it; each call needs its endSubMarkParams() to pop it
// again.
void PrintFlatDataGenerator::beginSubMarkParams(const Laser::SubMarkParams& params)
{
    m_output.writeParameterSet(params);
    m_output.pushSubMarkParams(params);
}

void PrintFlatDataGenerator::endSubMarkParams()
{
    const Doc::Layer* layer = m_output.currentLayer();
    m_output.writeParameterSet(layer ? layer->markParams() : m_output.topMarkParams());
    m_output.popSubMarkParams();
}

void PrintFlatDataGenerator::addSingleAction(const QByteArray& record)
{
    // A record of any other length is dropped without a message. The check also guarantees that
    // the first byte, logged below as a signed number, exists.
    if (record.size() != 7)
        return;
    m_output.appendRecord(record);
    Core::ConsoleSingleton::instance()->log("PrintFlatDataGenerator::addSingleAction:: %d.",
                                            int(static_cast<signed char>(record.at(0))));
}

// ---------------------------------------------------------------------------
// Fill and spiral generator callbacks
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::fillMoveTo(double x, double y) { m_fill.fillMoveTo(x, y); }

// These callbacks close a loop: m_fill was given this object as its fill and spiral receiver, and
// what arrives here goes straight back to m_fill to be written.
void PrintFlatDataGenerator::fillLineTo(double x, double y) { m_fill.fillLineTo(x, y); }

void PrintFlatDataGenerator::fillPathEnd() { m_fill.fillPathEnd(); }

void PrintFlatDataGenerator::spiralPathBegin() { m_fill.spiralPathBegin(); }

void PrintFlatDataGenerator::spiralPoint(const QPointF& point) { m_fill.spiralPoint(point); }

void PrintFlatDataGenerator::spiralPathEnd() { m_fill.spiralPathEnd(); }

} // namespace Print
