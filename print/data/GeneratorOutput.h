#pragma once
#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatPieceBuilder.h"

#include "laser/MarkParams.h"
#include "laser/SubMarkParams.h"

#include <QByteArray>
#include <QPoint>

#include <atomic>
#include <vector>

namespace Doc {
class Entity;
class Layer;
}

namespace Print {

class GeneratorHandOver;
class PrintDocument;

//! What the generator's walk and writers share: the piece being built, the
//! parameters in force, the point limit and the cut into pieces (a cut hands
//! the piece over to the supplier and waits until it lets the walk go on).
//!
//! Threads: touched by the holder of the baton only, except the atomics
//! isEnd, documentSplit, interrupted and waitingSync, which the supplier also
//! reads without it (from the board's notification thread too).
class GeneratorOutput {
public:
    explicit GeneratorOutput(GeneratorHandOver* handOver) : m_handOver(handOver) {}

    //! Forgets the last run: flags, counts, current layer and entity, piece.
    void resetRun();
    //! Empties the open segment, the closed segments and the last piece.
    void clearPieceData();

    // ---- Records ----
    void appendRecord(const QByteArray& record) { m_builder.appendRecord(record); }
    //! XY-shaped record of the low 16 bits of the point (dots), written in place.
    void appendXY(int opcode, const QPoint& p) { m_builder.appendXY(opcode, p.x(), p.y()); }
    void appendXY(int opcode, qint32 x, qint32 y) { m_builder.appendXY(opcode, x, y); }
    //! V32-shaped record of an f32 (SetPower, SetPulseWidth), written in place.
    void appendFloat(int opcode, float value) { m_builder.appendFloat(opcode, value); }
    //! Record without parameters (Corner), written in place.
    void appendNone(int opcode) { m_builder.appendNone(opcode); }
    void writeParameterSet(const Laser::MarkParams& params);
    void writeParameterSet(const Laser::SubMarkParams& params);
    bool hasRecords() const { return m_builder.hasRecords(); }
    //! The piece builder, for a writer that puts a run of records in place
    //! (FlatPieceBuilder::reserveRecords).
    FlatPieceBuilder& builder() { return m_builder; }

    // ---- Segments and pieces ----
    //! Closes the open segment with the layer block of `params`.
    void closeSegment(const Laser::MarkParams& params);
    //! The records of the piece (closed segments and open one) exceed the
    //! document's point limit.
    bool isOverPointLimit() const { return recordsInPiece() > m_pointLimit; }
    //! The records of the piece so far: the point limit bounds the whole
    //! piece, the closed segments of earlier layer groups as well as the
    //! open one.
    quint64 recordsInPiece() const { return quint64(m_closedRecordCount) + m_builder.recordCount(); }
    //! Records; the document's maxPointCount of this run.
    quint32 pointLimit() const { return m_pointLimit; }
    //! Cuts the piece at the point limit: closes the segment with the layer's
    //! parameters, builds the piece, hands it over, and writes an open
    //! sub-parameter block again at the head of the new segment.
    void flushPiece();
    //! Builds the piece of the closed segments (the document's last when
    //! `isEnd`); nothing when there is none or the run was interrupted.
    void generateCurrentPrintDocument(bool isEnd);
    //! Hands the piece over and waits (see GeneratorHandOver::handOver).
    void handOver();
    //! Marks the coming cut as falling inside a marked path (continuesPath).
    void setCutInsidePath(bool inside) { m_cutInsidePath = inside; }
    void setDocumentSplit(bool split) { m_documentSplit.store(split); }

    // ---- Parameters in force ----
    //! Layer parameters of the group being printed; defaults outside one.
    const Laser::MarkParams& topMarkParams() const;
    static const Laser::MarkParams& defaultMarkParams();
    void pushMarkParams(const Laser::MarkParams& params) { m_markParamsStack.push_back(params); }
    void popMarkParams() { m_markParamsStack.pop_back(); }
    void pushSubMarkParams(const Laser::SubMarkParams& params) { m_subMarkParamsStack.push_back(params); }
    void popSubMarkParams();
    void clearParamStacks();

    // ---- Run state ----
    PrintDocument* document() const { return m_document; }
    //! The document of the next run; its point limit is read here, once
    //! per run.
    void setDocument(PrintDocument* document);
    Doc::Layer* currentLayer() const { return m_currentLayer; }
    void setCurrentLayer(Doc::Layer* layer) { m_currentLayer = layer; }
    Doc::Entity* currentEntity() const { return m_currentEntity; }
    void setCurrentEntity(Doc::Entity* entity) { m_currentEntity = entity; }
    int piecesBuilt() const { return m_piecesBuilt; }
    const QByteArray& piece() const { return m_piece; }

    bool isInterrupted() const { return m_interrupted.load(); }
    void setInterrupted(bool interrupted) { m_interrupted.store(interrupted); }
    bool isEnd() const { return m_isEnd.load(); }
    void setEnd(bool end) { m_isEnd.store(end); }
    bool isDocumentSplit() const { return m_documentSplit.load(); }
    //! A piece of this generation run holds a record outside the field.
    bool isBeyondField() const { return m_beyondField.load(); }
    void clearBeyondField()
    {
        m_builder.clearBeyondField();
        m_beyondField.store(false);
    }
    bool isWaitingSync() const { return m_waitingSync.load(); }
    void setWaitingSync(bool waiting) { m_waitingSync.store(waiting); }

private:
    GeneratorHandOver* m_handOver;          //!< not owned (the generator's)
    PrintDocument* m_document = nullptr;    //!< not owned (the supplier's)
    Doc::Layer* m_currentLayer = nullptr;   //!< not owned; layer copy of the group being printed
    Doc::Entity* m_currentEntity = nullptr; //!< not owned; entity being printed
    FlatPieceBuilder m_builder;             //!< open segment and closed segments of the piece
    quint32 m_closedRecordCount = 0;        //!< records in the closed segments of the piece
    quint32 m_pointLimit = 0;               //!< records; the document's maxPointCount of this run
    QByteArray m_piece;                     //!< last built piece
    bool m_cutInsidePath = false;           //!< true only while markTo checks the point limit
    int m_piecesBuilt = 0;
    std::vector<Laser::MarkParams> m_markParamsStack;       //!< layer parameters of the group
    std::vector<Laser::SubMarkParams> m_subMarkParamsStack; //!< open sub-parameter blocks

    std::atomic<bool> m_isEnd{false};
    std::atomic<bool> m_documentSplit{false};
    std::atomic<bool> m_beyondField{false}; //!< set before the piece is handed over
    std::atomic<bool> m_interrupted{false};
    std::atomic<bool> m_waitingSync{false};
};

} // namespace Print
