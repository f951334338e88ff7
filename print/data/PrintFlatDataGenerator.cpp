#include "print/data/PrintFlatDataGenerator.h"

#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatOpcode.h"
#include "print/data/GeneratorScanRuns.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/CoreFunctions.h"
#include "core/DPIPathHandler.h"
#include "core/Object.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "core/fill/FillData.h"
#include "core/fill/FillPathGenerator.h"
#include "core/spiral/SpiralMarkHandler.h"
#include "doc/Entity.h"
#include "doc/EntityPrintHandler.h"
#include "doc/FillMarkData.h"
#include "doc/Layer.h"
#include "laser/LaserConfig.h"
#include "laser/LaserDriverParams.h"

#include <QLineF>
#include <QTransform>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>

namespace Print {

namespace {

QPoint roundedPoint(double x, double y)
{
    return QPoint(roundCoordinate(x), roundCoordinate(y));
}

// The low 16 bits of a rounded coordinate, as records store it.
short recordWord(int v)
{
    return static_cast<short>(static_cast<quint16>(quint32(v) & 0xFFFFu));
}

const Laser::MarkParams& defaultMarkParams()
{
    static const Laser::MarkParams params;
    return params;
}

} // namespace

PrintFlatDataGenerator::PrintFlatDataGenerator(QObject* parent)
    : QThread(parent)
    , m_pieceReady(new QWaitCondition())
    , m_continueGenerate(new QWaitCondition())
{
}

PrintFlatDataGenerator::~PrintFlatDataGenerator()
{
    if (m_supplierHoldsBaton) {
        if (isRunning())
            doInterrupt();
        else {
            m_supplierHoldsBaton = false;
            m_baton.unlock();
        }
    }
    m_continueGenerate->wakeAll();
    waitForRunEnd();
    delete m_pieceReady;
    delete m_continueGenerate;
}

// ---------------------------------------------------------------------------
// Supplier side
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::reset()
{
    // A thread still paused would keep writing into the buffers cleared
    // below: stop it first.
    if (isRunning() && m_supplierHoldsBaton)
        doInterrupt();
    m_isEnd.store(false);
    m_piecesBuilt = 0;
    m_currentEntity = nullptr;
    m_currentLayer = nullptr;
    m_interrupted.store(false);
    // A pause of the previous run must not hold up the next one.
    m_waitingSync.store(false);
    m_markingCount = 1;
    m_builder.clearPieceData();
    m_closedRecordCount = 0;
    m_piece.clear();
    if (!m_supplierHoldsBaton) {
        m_baton.lock();
        batonFence();
        m_supplierHoldsBaton = true;
    }
}

void PrintFlatDataGenerator::clearPieceData()
{
    m_builder.clearPieceData();
    m_closedRecordCount = 0;
    m_piece.clear();
}

void PrintFlatDataGenerator::startGenerate(PrintDocument* document)
{
    if (isRunning()) {
        if (m_threadActive) {
            Core::ConsoleSingleton::instance()->warning(
                "PrintFlatDataGenerator::startGenerate:: generation still running.");
            return;
        }
        waitForRunEnd(); // past its walk, only ending
    }
    m_document = document;
    m_documentSplit.store(false);
    m_cutInsidePath = false;
    m_threadActive = true;
    m_runEnded.store(false);
    // Where the system refuses real-time scheduling the thread is created
    // with the inherited scheduling instead.
    start(QThread::TimeCriticalPriority);
    if (!isRunning() && !isFinished()) {
        // No thread could be created: nothing will be generated, and a
        // caller retrying until the end must not retry for ever.
        Core::ConsoleSingleton::instance()->error("PrintFlatDataGenerator::startGenerate:: thread not started.");
        m_threadActive = false;
        m_isEnd.store(true);
        m_runEnded.store(true);
    }
}

void PrintFlatDataGenerator::continueAndWait()
{
    if (!m_supplierHoldsBaton || !m_threadActive)
        return;
    const quint64 seen = m_handOvers;
    ++m_resumes;
    m_continueGenerate->wakeAll();
    while (m_threadActive && m_handOvers == seen) {
        batonFence();
        m_pieceReady->wait(&m_baton);
        batonFence();
    }
}

void PrintFlatDataGenerator::doInterrupt()
{
    if (!m_isEnd.load()) {
        m_interrupted.store(true);
        Core::ConsoleSingleton::instance()->log("PrintFlatDataGenerator::doInterrupt.");
    }
    if (m_supplierHoldsBaton) {
        ++m_resumes;
        m_supplierHoldsBaton = false;
        batonFence();
        m_baton.unlock();
    }
    m_continueGenerate->wakeAll();
    waitForRunEnd();
}

void PrintFlatDataGenerator::waitForRunEnd()
{
    // Polls in steps of at most 5 ms; a step ends as soon as the thread does.
    while (isRunning() || !m_runEnded.load(std::memory_order_acquire)) {
        if (!wait(5))
            continue;
        if (!m_runEnded.load(std::memory_order_acquire))
            QThread::msleep(1);
    }
}

QByteArray PrintFlatDataGenerator::pieceData() const
{
    return m_piece;
}

// ---------------------------------------------------------------------------
// Thread body, document walk and hand-over
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::run()
{
    m_baton.lock();
    batonFence();
    if (!m_isEnd.load()) {
        if (m_document)
            generateDocument();
        else
            m_isEnd.store(true); // nothing to generate
    }
    m_threadActive = false;
    QWaitCondition* pieceReady = m_pieceReady;
    batonFence();
    m_baton.unlock();
    pieceReady->wakeAll();
    // Last touch of this object by the thread: whoever sees it may reuse
    // or delete the generator.
    m_runEnded.store(true, std::memory_order_release);
}

void PrintFlatDataGenerator::generateDocument()
{
    // Layer groups are runs of adjacent entities on one layer; they are
    // found while walking, so the first piece does not wait for a scan of
    // the whole document.
    const QList<Doc::Entity*> entities = m_document->entities();
    int begin = 0;
    while (begin < entities.size()) {
        m_currentLayer = m_document->layer(entities.at(begin)->layerID());
        // The print document only admits entities whose layer it copied.
        if (!m_currentLayer) {
            begin = groupEnd(entities, begin);
            continue;
        }
        const Laser::MarkParams params = m_currentLayer->markParams();
        m_markingCount = params.markingCount();
        // The generator repeats the marking itself: the board marks each
        // segment once.
        Laser::MarkParams once = params;
        once.setMarkingCount(1);
        m_currentLayer->setMarkParams(once);
        m_markParamsStack.push_back(once);

        begin = printEntities(entities, begin, m_markingCount, once.markingCountTotalCalc());
        if (m_builder.hasRecords())
            closeSegment(once);

        m_currentLayer->setMarkParams(params);
        m_markParamsStack.pop_back();
        if (m_interrupted.load())
            break;
    }
    generateCurrentPrintDocument(true);
    m_markParamsStack.clear();
    m_subMarkParamsStack.clear();
    m_currentEntity = nullptr;
}

int PrintFlatDataGenerator::groupEnd(const QList<Doc::Entity*>& entities, int begin)
{
    const int layerID = entities.at(begin)->layerID();
    int end = begin + 1;
    while (end < entities.size() && entities.at(end)->layerID() == layerID)
        ++end;
    return end;
}

void PrintFlatDataGenerator::printEntity(Doc::Entity* entity)
{
    if (m_interrupted.load())
        return;
    m_currentEntity = entity;
    if (Doc::EntityPrintHandler* handler = entity->printHandler())
        handler->print(this);
}

int PrintFlatDataGenerator::printEntities(const QList<Doc::Entity*>& entities, int begin, int count,
                                          bool wholeGroup)
{
    if (count < 1 || !wholeGroup) {
        const int layerID = entities.at(begin)->layerID();
        int i = begin;
        for (; i < entities.size() && entities.at(i)->layerID() == layerID; ++i) {
            if (count < 1)
                continue;
            if (m_interrupted.load())
                return groupEnd(entities, begin);
            syncBeforeEntity(entities.at(i));
            for (int k = 0; k < count; ++k)
                printEntity(entities.at(i));
        }
        return i;
    }
    const int end = groupEnd(entities, begin);
    for (int pass = 0; pass < count; ++pass) {
        for (int i = begin; i < end; ++i) {
            if (pass == 0)
                syncBeforeEntity(entities.at(i));
            printEntity(entities.at(i));
        }
    }
    return end;
}

void PrintFlatDataGenerator::syncBeforeEntity(Doc::Entity* entity)
{
    if (!entity->needsPrintSync())
        return;
    const QList<Doc::Entity*> entities = m_document->entities();
    if (entities.isEmpty() || entities.first() != entity) {
        if (m_builder.hasRecords()) {
            closeSegment(m_currentLayer->markParams());
        } else {
            // The piece before the pause must hold something the board can run.
            addDelay(5);
            const QList<Doc::Layer*> layers = m_document->layers();
            if (!layers.isEmpty())
                closeSegment(layers.first()->markParams());
        }
        generateCurrentPrintDocument(false);
        if (!m_interrupted.load()) {
            m_waitingSync.store(true);
            handOver();
        }
    }
    entity->setPrintSynced(true);
}

void PrintFlatDataGenerator::handOver()
{
    const quint64 seen = m_resumes;
    ++m_handOvers;
    m_pieceReady->wakeAll();
    while (m_resumes == seen) {
        batonFence();
        m_continueGenerate->wait(&m_baton);
        batonFence();
    }
}

void PrintFlatDataGenerator::flushPiece()
{
    closeSegment(m_currentLayer ? m_currentLayer->markParams() : defaultMarkParams());
    generateCurrentPrintDocument(false);
    handOver();
    // The segment header carries only the layer's parameters: an open
    // sub-parameter block is written again at the head of the new segment.
    if (!m_interrupted.load() && !m_subMarkParamsStack.empty())
        writeParameterSet(m_subMarkParamsStack.back());
}

void PrintFlatDataGenerator::closeSegment(const Laser::MarkParams& params)
{
    m_builder.closeSegment(params);
    m_closedRecordCount += m_builder.segmentHeaders().last().recordCount;
    // The records now live in the closed segment.
    m_builder.clearRecords();
}

bool PrintFlatDataGenerator::isOverPointLimit() const
{
    // The limit bounds the whole piece: the closed segments of earlier
    // layer groups count as well as the open one.
    return quint64(m_closedRecordCount) + m_builder.recordCount() > quint32(m_document->maxPointCount());
}

void PrintFlatDataGenerator::generateCurrentPrintDocument(bool isEnd)
{
    m_isEnd.store(isEnd);
    if (isEnd && m_piecesBuilt > 0 && !m_builder.hasSegments()) {
        // The cut fell exactly at the end of the content: a last segment of
        // its own tells the board that the document is complete.
        m_builder.clearRecords();
        appendXY(FlatOpcode::JumpTo, QPoint(0, 0));
        closeSegment(defaultMarkParams());
    }
    if (!m_builder.hasSegments() || m_interrupted.load())
        return;

    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    console->log("PrintFlatDataGenerator::generateCurrentPrintDocument::isEnd:: %d,%d", isEnd ? 1 : 0,
                 m_piecesBuilt);
    quint32 multiPiece = 0;
    quint32 piecePosition = 0;
    quint32 continuesPath = 0;
    if (!isEnd) {
        multiPiece = 1;
        piecePosition = m_piecesBuilt > 0 ? 1 : 0;
        continuesPath = m_cutInsidePath ? 1 : 0;
        m_documentSplit.store(true);
    } else if (m_piecesBuilt > 0) {
        multiPiece = 1;
        piecePosition = 2;
        continuesPath = m_cutInsidePath ? 1 : 0;
        m_documentSplit.store(true);
    }
    console->log("PrintFlatDataGenerator::generateCurrentPrintDocument:: %d,%d,%d", int(multiPiece),
                 int(piecePosition), int(continuesPath));
    m_piece = m_builder.buildPiece(multiPiece, piecePosition, currentFlatBufferIndex(), continuesPath);
    console->log("PrintFlatDataGenerator::generateCurrentPrintDocument:: %d.", int(m_piece.size()));
    ++m_piecesBuilt;
}

// ---------------------------------------------------------------------------
// Entity callbacks
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::printPath(const Core::PathVariant& path)
{
    const QList<Doc::FillMarkData> fills =
        m_currentEntity ? m_currentEntity->validFillMarkDatas() : QList<Doc::FillMarkData>();
    if (fills.isEmpty()) {
        printPolygons(path.toPolygonList());
    } else {
        const QList<Core::PolygonList> lists = path.toPolygonLists();
        for (const Doc::FillMarkData& fill : fills) {
            const Laser::SubMarkParams sub = fill.markParams();
            if (sub.enable())
                beginSubMarkParams(sub);
            fillPolygonLists(lists, fill.fillData());
            if (sub.enable())
                endSubMarkParams();
        }
    }
    if (!m_interrupted.load())
        markPoints(path.toPoints());
    if (!m_interrupted.load())
        printImages(path.toImages());
}

void PrintFlatDataGenerator::printPolygonLoop(const QPolygonF& polygon)
{
    if (polygon.size() < 2)
        return;
    const bool closed = Core::isPointEqual(polygon.first(), polygon.last());
    bool firstPass = true;
    // Ends only through interruption; the point limit streams it piece by piece.
    while (!m_interrupted.load()) {
        if (closed && !firstPass)
            markTo(polygon.first().x(), polygon.first().y());
        else
            jumpTo(polygon.first().x(), polygon.first().y());
        for (int i = 1; i < polygon.size(); ++i)
            markTo(polygon.at(i).x(), polygon.at(i).y());
        firstPass = false;
    }
}

void PrintFlatDataGenerator::addDelay(int ms)
{
    // A negative pause is no pause (rather than a huge unsigned one).
    const qint64 value = qint64(std::max(ms, 0)) * 1000;
    appendRecord(makeDelayRecord(value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : quint32(value)));
}

void PrintFlatDataGenerator::beginSubMarkParams(const Laser::SubMarkParams& params)
{
    writeParameterSet(params);
    m_subMarkParamsStack.push_back(params);
}

void PrintFlatDataGenerator::endSubMarkParams()
{
    writeParameterSet(m_currentLayer ? m_currentLayer->markParams() : topMarkParams());
    if (!m_subMarkParamsStack.empty())
        m_subMarkParamsStack.pop_back();
}

void PrintFlatDataGenerator::addSingleAction(const QByteArray& record)
{
    if (record.size() != 7)
        return;
    appendRecord(record);
    Core::ConsoleSingleton::instance()->log("PrintFlatDataGenerator::addSingleAction:: %d.",
                                            int(static_cast<signed char>(record.at(0))));
}

// ---------------------------------------------------------------------------
// Record writers
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::appendXY(int opcode, const QPoint& p)
{
    appendRecord(makeXYRecord(opcode, recordWord(p.x()), recordWord(p.y()), 0));
}

void PrintFlatDataGenerator::writeParameterSet(const Laser::MarkParams& params)
{
    appendRecord(makeSetFrequencyRecord(params.frequency()));
    appendRecord(makeSetPowerRecord(params.power()));
    appendRecord(makeSetMarkingSpeedRecord(params.markingSpeed()));
    appendRecord(makeSetPulseWidthRecord(params.pulseWidth()));
}

void PrintFlatDataGenerator::writeParameterSet(const Laser::SubMarkParams& params)
{
    appendRecord(makeSetFrequencyRecord(params.frequency()));
    appendRecord(makeSetPowerRecord(params.power()));
    appendRecord(makeSetMarkingSpeedRecord(params.markingSpeed()));
    appendRecord(makeSetPulseWidthRecord(params.pulseWidth()));
}

void PrintFlatDataGenerator::writePower(float power)
{
    if (m_interrupted.load())
        return;
    appendRecord(makeFloatRecord(FlatOpcode::SetPower, power));
}

void PrintFlatDataGenerator::writePulseWidth(float pulseWidth)
{
    if (m_interrupted.load())
        return;
    appendRecord(makeFloatRecord(FlatOpcode::SetPulseWidth, pulseWidth));
}

void PrintFlatDataGenerator::writeDotTime(double dotTimeMs)
{
    appendRecord(makeSetDotTimeRecord(dotTimeMs));
}

const Laser::MarkParams& PrintFlatDataGenerator::topMarkParams() const
{
    return m_markParamsStack.empty() ? defaultMarkParams() : m_markParamsStack.back();
}

// ---------------------------------------------------------------------------
// Vector output
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::jumpTo(double x, double y)
{
    if (m_interrupted.load())
        return;
    const QPoint p = roundedPoint(x, y);
    appendXY(FlatOpcode::JumpTo, p);
    m_lastJumpPoint = p;
    m_hasLastMarkMove = false;
}

void PrintFlatDataGenerator::markTo(double x, double y)
{
    if (m_interrupted.load())
        return;
    const QPoint p = roundedPoint(x, y);
    QLine next;
    if (!m_hasLastMarkMove) {
        next = QLine(m_lastJumpPoint, p);
    } else {
        next = QLine(m_lastMarkMove.p2(), p);
        if (isSharpCorner(m_lastMarkMove, next))
            appendRecord(makeCornerRecord());
    }
    appendXY(FlatOpcode::MarkTo, p);
    m_lastMarkMove = next;
    m_hasLastMarkMove = true;

    // Dense fills are burnt in by going over each line again.
    if (m_filling && !m_fillingOutline) {
        for (int i = 0; i < m_fillRetraceCount; ++i) {
            appendXY(FlatOpcode::JumpTo, next.p2());
            appendXY(FlatOpcode::MarkTo, next.p1());
            appendXY(FlatOpcode::JumpTo, next.p1());
            appendXY(FlatOpcode::MarkTo, next.p2());
        }
    }

    m_currentPosition = p;
    m_cutInsidePath = true;
    if (!m_interrupted.load() && isOverPointLimit())
        flushPiece();
    m_cutInsidePath = false;
}

void PrintFlatDataGenerator::dotTo(double x, double y)
{
    if (m_interrupted.load())
        return;
    const QPoint p = roundedPoint(x, y);
    appendXY(FlatOpcode::DotTo, p);
    m_currentPosition = p;
    if (!m_interrupted.load() && isOverPointLimit())
        flushPiece();
}

void PrintFlatDataGenerator::closeMarkPath()
{
    if (m_interrupted.load())
        return;
    appendXY(FlatOpcode::JumpTo, m_currentPosition);
    m_hasLastMarkMove = false;
}

void PrintFlatDataGenerator::markPoints(const QVector<QPointF>& points)
{
    for (const QPointF& point : points) {
        appendXY(FlatOpcode::MarkPoint, roundedPoint(point.x(), point.y()));
        if (m_interrupted.load())
            return;
        if (isOverPointLimit())
            flushPiece();
    }
}

bool PrintFlatDataGenerator::isSpiralEnabled() const
{
    return m_currentLayer && m_currentLayer->spiralMarkData().enable();
}

void PrintFlatDataGenerator::printPolygons(const Core::PolygonList& polygons)
{
    if (polygons.isEmpty())
        return;
    const Laser::LaserDriverParams driver = Laser::LaserConfig::instance()->laserDriverParams();
    const bool slowPower = driver.driverType() == Laser::LaserDriverParams::Analog
        && driver.analogParams().enableSlowPowerCtrl();
    const bool spiral = isSpiralEnabled();
    for (const QPolygonF& polygon : polygons) {
        if (m_interrupted.load())
            return;
        if (polygon.size() < 2)
            continue;
        if (spiral)
            spiralMarkPolygon(polygon);
        else if (slowPower)
            printSlowPowerPolygon(polygon);
        else
            printPlainPolygon(polygon);
    }
}

void PrintFlatDataGenerator::printPlainPolygon(const QPolygonF& polygon)
{
    jumpTo(polygon.first().x(), polygon.first().y());
    for (int i = 1; i < polygon.size(); ++i)
        markTo(polygon.at(i).x(), polygon.at(i).y());
    closeMarkPath();
}

void PrintFlatDataGenerator::printSlowPowerPolygon(const QPolygonF& polygon)
{
    const Core::DPIPathHandler* dpi = m_document->dpiPathHandler();
    const Laser::SlowPowerCtrlData spc = m_currentLayer->slowPowerCtrlData();
    double rise = dpi->mapToDot(spc.slowPowerRiseDist());  // dots
    double fall = dpi->mapToDot(spc.slowPowerFallDist());  // dots
    const double both = rise + fall;                       // dots
    if (Core::isDoubleEqual(rise, 0.0) && Core::isDoubleEqual(fall, 0.0)) {
        printPlainPolygon(polygon);
        return;
    }

    // Ramps longer than the path share it in proportion.
    double length = 0.0; // dots
    for (int i = 1; i < polygon.size() && length < both; ++i)
        length += QLineF(polygon.at(i - 1), polygon.at(i)).length();
    if (both > length) {
        rise = rise / both * length;
        fall = fall / both * length;
    }

    // Ramp durations: physical length over the marking speed, in board units.
    const Laser::MarkParams params = m_currentLayer->markParams();
    const auto rampTime = [&](double dots) {
        return truncateToInt32(dpi->mapToPhysical(dots) * 1000.0 * 1000.0 / params.markingSpeed());
    };
    const qint32 riseTime = rampTime(rise);
    qint32 fallTime = 0;
    int fallIndex = -1;
    if (fall > 0.001) {
        fallTime = rampTime(fall);
        for (int i = polygon.size() - 1; i >= 1; --i) {
            const double segment = QLineF(polygon.at(i - 1), polygon.at(i)).length();
            if (segment > fall) {
                fallIndex = i - 1;
                break;
            }
            fall -= segment;
        }
    }

    jumpTo(polygon.first().x(), polygon.first().y());
    if (riseTime > 0 && !m_interrupted.load()) {
        appendRecord(makePowerRampRecord(static_cast<unsigned char>(truncateToInt32(params.power()) & 0xFF),
                                         quint32(riseTime)));
    }
    for (int i = 1; i < polygon.size(); ++i) {
        const QPointF& p = polygon.at(i);
        if (i - 1 == fallIndex) {
            const QLineF segment(polygon.at(i - 1), p);
            const QPointF start = p - (p - polygon.at(i - 1)) * (fall / segment.length());
            markTo(start.x(), start.y());
            if (!m_interrupted.load())
                appendRecord(makePowerRampRecord(0, quint32(std::max(fallTime, 0))));
        }
        markTo(p.x(), p.y());
    }
    closeMarkPath();
}

// ---------------------------------------------------------------------------
// Raster output
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::printImages(const QList<Core::ImagePath>& images)
{
    for (const Core::ImagePath& image : images) {
        if (m_interrupted.load())
            return;
        if (image.isEmpty())
            continue;
        const QImage::Format format = image.image().format();
        if (format == QImage::Format_Mono)
            printMonoImage(image);
        else if (format == QImage::Format_Indexed8)
            printGrayImage(image);
    }
}

void PrintFlatDataGenerator::printGrayImage(const Core::ImagePath& imagePath)
{
    printImage(imagePath, true);
}

void PrintFlatDataGenerator::printMonoImage(const Core::ImagePath& imagePath)
{
    printImage(imagePath, false);
}

void PrintFlatDataGenerator::printImage(const Core::ImagePath& imagePath, bool gray)
{
    if (imagePath.isEmpty())
        return;
    const QImage image = imagePath.image();
    if (image.format() != (gray ? QImage::Format_Indexed8 : QImage::Format_Mono))
        return;

    const bool dot = imagePath.isDotMode();
    if (dot)
        writeDotTime(imagePath.dotTime());
    const QTransform t = imagePath.coordinate();
    const bool bidirectional = imagePath.isBidirection();
    bool forward = true;
    double offset = 0.0; // pixel columns
    if (!Core::isDoubleEqual(imagePath.bidirectionOffset(), 0.0)) {
        const double dotsPerColumn = std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
        if (dotsPerColumn > 0.0)
            offset = imagePath.bidirectionOffset() / dotsPerColumn;
    }

    bool yag = false;
    if (gray) {
        const Laser::LaserDriverParams driver = Laser::LaserConfig::instance()->laserDriverParams();
        yag = driver.driverType() == Laser::LaserDriverParams::YAG && driver.yagParams().pulseReplacePower();
    }
    const Laser::MarkParams top = topMarkParams();
    const int maxPower = truncateToInt32(top.power());
    const int ignore = imagePath.ignoreLowerGrayscaleValue();
    const int width = image.width();

    const auto runPower = [&](const ScanRun& run) {
        if (!gray)
            return;
        if (yag)
            writePulseWidth(float(top.pulseWidth()));
        else
            writePower(float(run.power));
    };
    const auto markRunTo = [&](const QPointF& p) {
        if (dot)
            dotTo(p.x(), p.y());
        else
            markTo(p.x(), p.y());
    };

    for (int y = 0; y < image.height() && !m_interrupted.load(); ++y) {
        const QVector<ScanRun> runs = gray
            ? grayScanRuns(image.constScanLine(y), width, maxPower, ignore)
            : monoScanRuns(image.constBits(), image.bytesPerLine(), y, width, maxPower, ignore);
        if (runs.isEmpty())
            continue;
        int previous = -1;
        if (bidirectional && !forward) {
            for (int i = runs.size() - 1; i >= 0; --i) {
                const ScanRun& run = runs.at(i);
                if (!gray && run.power <= 0)
                    continue;
                if (run.end != previous)
                    jumpTo(t.map(QPointF(run.end + offset, y)).x(), t.map(QPointF(run.end + offset, y)).y());
                runPower(run);
                previous = run.start;
                markRunTo(t.map(QPointF(run.start + offset, y)));
            }
        } else {
            for (const ScanRun& run : runs) {
                if (!gray && run.power <= 0)
                    continue;
                if (run.start != previous)
                    jumpTo(t.map(QPointF(run.start, y)).x(), t.map(QPointF(run.start, y)).y());
                runPower(run);
                previous = run.end;
                markRunTo(t.map(QPointF(run.end, y)));
            }
        }
        forward = !forward;
    }
    // The layer power is in force again after a grey image.
    if (gray)
        writePower(float(top.power()));
}

// ---------------------------------------------------------------------------
// Fills and spirals
// ---------------------------------------------------------------------------

void PrintFlatDataGenerator::fillPolygonLists(const QList<Core::PolygonList>& lists, const Fill::FillData& fillData)
{
    if (lists.isEmpty())
        return;
    Fill::FillPathGenerator generator(this);
    Fill::FillData data = fillData;

    // Fill lengths are physical (mm) like the spiral's; the polygons are in
    // dots, so the fill generator gets the lengths mapped to dots.
    const Core::DPIPathHandler* dpi = m_document->dpiPathHandler();
    const double spacing = data.spacing(); // mm
    const int loop = data.loopType();
    if (spacing > 0.0 && spacing < 1.0 && (loop == 0 || loop == 2))
        m_fillRetraceCount = int(std::min(20.0, 1.0 / spacing) * 0.5);
    else
        m_fillRetraceCount = 0;
    m_fillingOutline = Core::Settings::instance()->runValue(QStringLiteral("FillingOutline")).toBool();
    m_spiralForFill = isSpiralEnabled();

    const bool separate = m_currentEntity && m_currentEntity->separateFill() && loop == 3;
    const double base = data.rotateAngle(); // degrees
    for (int k = 0; k < data.repeatCount(); ++k) {
        if (data.autoRotate() && std::fabs(data.autoRotateAngle()) > 0.001)
            data.setRotateAngle(Fill::FillData::formatRotateAngle(data.autoRotateAngle() * k + base));
        Fill::FillData dotData = data;
        dotData.setSpacing(dpi->mapToDot(data.spacing()));
        dotData.setEdgeOffset(dpi->mapToDot(data.edgeOffset()));
        generator.setData(dotData);
        if (!separate && data.overralCalcType() == 1) {
            Core::PolygonList joined;
            for (const Core::PolygonList& list : lists)
                joined += list;
            if (m_interrupted.load())
                break;
            m_filling = true;
            generator.fill(joined);
            m_filling = false;
        } else {
            for (const Core::PolygonList& list : lists) {
                if (m_interrupted.load())
                    break;
                m_filling = true;
                generator.fill(list);
                m_filling = false;
            }
        }
    }
    m_fillRetraceCount = 0;
}

void PrintFlatDataGenerator::fillMoveTo(double x, double y)
{
    if (m_spiralForFill) {
        if (!m_spiralPoints.isEmpty())
            spiralMarkPolygon(m_spiralPoints);
        m_spiralPoints.clear();
        m_spiralPoints.append(QPointF(x, y));
        return;
    }
    jumpTo(x, y);
}

void PrintFlatDataGenerator::fillLineTo(double x, double y)
{
    if (m_spiralForFill) {
        m_spiralPoints.append(QPointF(x, y));
        return;
    }
    markTo(x, y);
}

void PrintFlatDataGenerator::fillPathEnd()
{
    if (m_spiralForFill) {
        if (!m_spiralPoints.isEmpty())
            spiralMarkPolygon(m_spiralPoints);
        m_spiralPoints.clear();
        return;
    }
    closeMarkPath();
}

void PrintFlatDataGenerator::spiralMarkPolygon(const QPolygonF& polygon)
{
    if (!m_currentLayer)
        return;
    const SpiralMark::SpiralMarkData spiral = m_currentLayer->spiralMarkData();
    const Core::DPIPathHandler* dpi = m_document->dpiPathHandler();
    SpiralMark::SpiralMarkHandler handler;
    handler.setDiameter(dpi->mapToDot(spiral.diameter()));
    handler.setCentreDist(dpi->mapToDot(spiral.centreDist()));
    handler.generate(QList<QPolygonF>{polygon}, this);
}

void PrintFlatDataGenerator::spiralPathBegin()
{
    m_spiralPathStarted = false;
}

void PrintFlatDataGenerator::spiralPoint(const QPointF& point)
{
    if (m_spiralPathStarted)
        markTo(point.x(), point.y());
    else
        jumpTo(point.x(), point.y());
    m_spiralPathStarted = true;
}

void PrintFlatDataGenerator::spiralPathEnd()
{
    closeMarkPath();
    m_spiralPathStarted = false;
}

} // namespace Print
