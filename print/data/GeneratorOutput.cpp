#include "print/data/GeneratorOutput.h"

#include "print/data/FlatOpcode.h"
#include "print/data/GeneratorHandOver.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "doc/Layer.h"

namespace Print {

void GeneratorOutput::resetRun()
{
    m_isEnd.store(false);
    m_piecesBuilt = 0;
    m_currentEntity = nullptr;
    m_currentLayer = nullptr;
    m_interrupted.store(false);
    // A pause of the previous run must not hold up the next one.
    m_waitingSync.store(false);
    clearPieceData();
}

void GeneratorOutput::clearPieceData()
{
    m_builder.clearPieceData();
    m_closedRecordCount = 0;
    m_piece.clear();
}

void GeneratorOutput::writeParameterSet(const Laser::MarkParams& params)
{
    appendRecord(makeSetFrequencyRecord(params.frequency()));
    appendRecord(makeSetPowerRecord(params.power()));
    appendRecord(makeSetMarkingSpeedRecord(params.markingSpeed()));
    appendRecord(makeSetPulseWidthRecord(params.pulseWidth()));
}

void GeneratorOutput::writeParameterSet(const Laser::SubMarkParams& params)
{
    appendRecord(makeSetFrequencyRecord(params.frequency()));
    appendRecord(makeSetPowerRecord(params.power()));
    appendRecord(makeSetMarkingSpeedRecord(params.markingSpeed()));
    appendRecord(makeSetPulseWidthRecord(params.pulseWidth()));
}

void GeneratorOutput::closeSegment(const Laser::MarkParams& params)
{
    // The generator writes a layer's repetitions itself; a segment is marked
    // once. The delay segment of a sync pause takes the first layer's stored
    // parameters, whose count may be higher: the board would repeat it.
    Laser::MarkParams once = params;
    once.setMarkingCount(1);
    m_builder.closeSegment(once);
    m_closedRecordCount += m_builder.segmentHeaders().last().recordCount;
    // The records now live in the closed segment.
    m_builder.clearRecords();
}

void GeneratorOutput::setDocument(PrintDocument* document)
{
    m_document = document;
    m_pointLimit = document ? quint32(document->maxPointCount()) : 0u;
}

void GeneratorOutput::handOver()
{
    m_handOver->handOver();
}

void GeneratorOutput::flushPiece()
{
    closeSegment(m_currentLayer ? m_currentLayer->markParams() : defaultMarkParams());
    generateCurrentPrintDocument(false);
    handOver();
    // The segment header carries only the layer's parameters: an open
    // sub-parameter block is written again at the head of the new segment.
    if (!isInterrupted() && !m_subMarkParamsStack.empty())
        writeParameterSet(m_subMarkParamsStack.back());
}

void GeneratorOutput::generateCurrentPrintDocument(bool isEnd)
{
    m_isEnd.store(isEnd);
    if (isEnd && m_piecesBuilt > 0 && !m_builder.hasSegments()) {
        // The cut fell exactly at the end of the content: a last segment of
        // its own tells the board that the document is complete.
        m_builder.clearRecords();
        appendXY(FlatOpcode::JumpTo, QPoint(0, 0));
        closeSegment(defaultMarkParams());
    }
    if (!m_builder.hasSegments() || isInterrupted())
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
    if (m_builder.isBeyondField())
        m_beyondField.store(true);
    console->log("PrintFlatDataGenerator::generateCurrentPrintDocument:: %d.", int(m_piece.size()));
    ++m_piecesBuilt;
}

const Laser::MarkParams& GeneratorOutput::topMarkParams() const
{
    return m_markParamsStack.empty() ? defaultMarkParams() : m_markParamsStack.back();
}

const Laser::MarkParams& GeneratorOutput::defaultMarkParams()
{
    static const Laser::MarkParams params;
    return params;
}

void GeneratorOutput::popSubMarkParams()
{
    if (!m_subMarkParamsStack.empty())
        m_subMarkParamsStack.pop_back();
}

void GeneratorOutput::clearParamStacks()
{
    m_markParamsStack.clear();
    m_subMarkParamsStack.clear();
}

} // namespace Print
