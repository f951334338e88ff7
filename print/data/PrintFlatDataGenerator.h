#pragma once
#include "print/data/FlatPieceBuilder.h"

#include "core/ImagePath.h"
#include "core/PolygonList.h"
#include "core/fill/FillHandleInterface.h"
#include "core/spiral/SpiralMarkPathInterface.h"
#include "doc/EntityPrintInterface.h"
#include "laser/MarkParams.h"
#include "laser/SubMarkParams.h"

#include <QByteArray>
#include <QLine>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QPolygonF>
#include <QThread>

#include <atomic>
#include <vector>

class QWaitCondition;

namespace Doc {
class Entity;
class Layer;
}

namespace Fill {
class FillData;
}

namespace Print {

class PrintDocument;

//! Worker thread that walks a PrintDocument and writes its content as flat
//! print data, one piece at a time. A piece is handed over whenever the open
//! segment exceeds the document's point limit or an entity asks to be
//! synchronised; the thread then sleeps until its supplier asks for more.
//!
//! Threads and locks: the supplier's thread and the generator thread pass
//! the baton mutex back and forth. The supplier takes it in reset() and
//! hands it over only inside continueAndWait() (waiting on pieceReady); the
//! generator holds it for the whole of run() except while it waits on
//! continueGenerate. Every member below is touched only by the holder of the
//! baton, except the atomics isEnd, interrupted, waitingSync and
//! documentSplit, which the supplier also reads without it (from the board's
//! notification thread too).
//!
//! Coordinates handed to the callbacks are board dots (the print document
//! maps its copies to dots).
class PrintFlatDataGenerator : public QThread,
                               public Fill::FillHandleInterface,
                               public Doc::EntityPrintInterface,
                               public SpiralMark::SpiralMarkPathInterface {
    Q_OBJECT

public:
    explicit PrintFlatDataGenerator(QObject* parent = nullptr);
    //! Interrupts a generation still paused (and gives the baton back) when
    //! the owner did not call doInterrupt() first.
    ~PrintFlatDataGenerator() override;

    // ---- Supplier side (all on the supplier's thread) ----
    //! Forgets the last run and takes the baton: the caller holds it from now on.
    void reset();
    //! Empties the open segment, the closed segments and the last piece.
    void clearPieceData();
    //! Starts the thread on `document` (not owned) at time-critical priority
    //! (the system may refuse the priority; the thread then runs at the
    //! normal one). Call with the baton held; then continueAndWait().
    void startGenerate(PrintDocument* document);
    //! Lets the generator go on and waits, with no time limit, until it has
    //! handed over the next piece or finished the document.
    void continueAndWait();
    //! Stops the generation (unless the document is already done), gives the
    //! baton up and returns once the thread has ended.
    void doInterrupt();
    //! The last built piece; empty when none was built.
    QByteArray pieceData() const;
    //! The last piece of the document has been built (or the walk is over).
    bool isEnd() const { return m_isEnd.load(); }
    //! The document needed more than one piece.
    bool isDocumentSplit() const { return m_documentSplit.load(); }
    //! Paused before a synchronised entity (rather than at the point limit).
    bool isWaitingSync() const { return m_waitingSync.load(); }
    void clearWaitingSync() { m_waitingSync.store(false); }
    //! Pieces built since reset().
    int piecesBuilt() const { return m_piecesBuilt; }

    // ---- Fill::FillHandleInterface ----
    bool isFillInterrupted() override { return m_interrupted.load(); }
    void fillMoveTo(double x, double y) override;
    void fillLineTo(double x, double y) override;
    void fillPathEnd() override;

    // ---- Doc::EntityPrintInterface ----
    bool isPrintInterrupted() override { return m_interrupted.load(); }
    void printPath(const Core::PathVariant& path) override;
    void printPolygonLoop(const QPolygonF& polygon) override;
    //! A pause of `ms` milliseconds (Delay record of ms x 1000).
    void addDelay(int ms) override;
    void beginSubMarkParams(const Laser::SubMarkParams& params) override;
    void endSubMarkParams() override;
    void addSingleAction(const QByteArray& record) override;

    // ---- SpiralMark::SpiralMarkPathInterface ----
    void spiralPathBegin() override;
    void spiralPoint(const QPointF& point) override;
    void spiralPathEnd() override;

protected:
    void run() override;

private:
    // Document walk and hand-over.
    void generateDocument();
    //! Index after the layer group that starts at `begin`.
    static int groupEnd(const QList<Doc::Entity*>& entities, int begin);
    //! Prints the layer group starting at `begin` `count` times (entity by
    //! entity, or the whole group per pass) and answers where the next
    //! group starts.
    int printEntities(const QList<Doc::Entity*>& entities, int begin, int count, bool wholeGroup);
    void printEntity(Doc::Entity* entity);
    void syncBeforeEntity(Doc::Entity* entity);
    void flushPiece();
    //! Wakes the supplier and sleeps until it lets the generator go on.
    void handOver();
    void closeSegment(const Laser::MarkParams& params);
    void generateCurrentPrintDocument(bool isEnd);
    bool isOverPointLimit() const;

    // Record writers.
    void appendRecord(const QByteArray& record) { m_builder.appendRecord(record); }
    void appendXY(int opcode, const QPoint& p);
    void writeParameterSet(const Laser::MarkParams& params);
    void writeParameterSet(const Laser::SubMarkParams& params);
    void writePower(float power);
    void writePulseWidth(float pulseWidth);
    void writeDotTime(double dotTimeMs);

    // Vector output.
    void jumpTo(double x, double y);
    void markTo(double x, double y);
    void dotTo(double x, double y);
    void closeMarkPath();
    void markPoints(const QVector<QPointF>& points);
    void printPolygons(const Core::PolygonList& polygons);
    void printPlainPolygon(const QPolygonF& polygon);
    void printSlowPowerPolygon(const QPolygonF& polygon);

    // Raster output.
    void printImages(const QList<Core::ImagePath>& images);
    void printGrayImage(const Core::ImagePath& imagePath);
    void printMonoImage(const Core::ImagePath& imagePath);
    void printImage(const Core::ImagePath& imagePath, bool gray);

    // Fills and spirals.
    void fillPolygonLists(const QList<Core::PolygonList>& lists, const Fill::FillData& fillData);
    void spiralMarkPolygon(const QPolygonF& polygon);
    bool isSpiralEnabled() const;

    const Laser::MarkParams& topMarkParams() const;

    //! Marks each hand-over of the baton (taken or given up) with an
    //! acquire-release step on one atomic, so that the order the mutex
    //! gives is also visible to thread checkers that cannot see inside it.
    void batonFence() { m_batonFence.fetch_add(1, std::memory_order_acq_rel); }
    //! Returns once run() has made its last access to this object.
    void waitForRunEnd();

    // ---- Baton and hand-over (both sides) ----
    QMutex m_baton;                         //!< held by whichever side works on the buffers
    QWaitCondition* m_pieceReady;           //!< owned; generator -> supplier: piece ready or done
    QWaitCondition* m_continueGenerate;     //!< owned; supplier -> generator: go on
    quint64 m_handOvers = 0;                //!< baton; counts pieces handed over (wait predicate)
    quint64 m_resumes = 0;                  //!< baton; counts requests to go on (wait predicate)
    bool m_threadActive = false;            //!< baton; run() has not yet finished its walk
    bool m_supplierHoldsBaton = false;      //!< supplier thread only
    std::atomic<unsigned> m_batonFence{0};  //!< see batonFence()
    std::atomic<bool> m_runEnded{true};     //!< run() is over (or was never started)

    // ---- Flags also read without the baton ----
    std::atomic<bool> m_isEnd{false};
    std::atomic<bool> m_documentSplit{false};
    std::atomic<bool> m_interrupted{false};
    std::atomic<bool> m_waitingSync{false};

    // ---- Generation state (baton) ----
    PrintDocument* m_document = nullptr;    //!< not owned (the supplier's)
    Doc::Layer* m_currentLayer = nullptr;   //!< not owned; layer copy of the group being printed
    Doc::Entity* m_currentEntity = nullptr; //!< not owned; entity being printed
    FlatPieceBuilder m_builder;             //!< open segment and closed segments of the piece
    quint32 m_closedRecordCount = 0;        //!< records in the closed segments of the piece
    QByteArray m_piece;                     //!< last built piece
    bool m_cutInsidePath = false;           //!< true only while markTo checks the point limit
    int m_piecesBuilt = 0;
    int m_markingCount = 1;                 //!< marking count of the current layer
    QPoint m_lastJumpPoint;                 //!< dots; target of the last jumpTo
    QPoint m_currentPosition;               //!< dots; target of the last MarkTo or DotTo
    QLine m_lastMarkMove;                   //!< dots; previous mark move, for the corner rule
    bool m_hasLastMarkMove = false;
    bool m_filling = false;                 //!< a fill line is being reported
    int m_fillRetraceCount = 0;             //!< extra back-and-forth passes per fill line
    bool m_fillingOutline = false;          //!< run value "FillingOutline", read per fill
    bool m_spiralForFill = false;           //!< spiral marking of the current layer, read per fill
    std::vector<Laser::MarkParams> m_markParamsStack;      //!< layer parameters of the group
    std::vector<Laser::SubMarkParams> m_subMarkParamsStack;//!< open sub-parameter blocks
    bool m_spiralPathStarted = false;
    QPolygonF m_spiralPoints;               //!< dots; fill path collected for spiral marking
};

} // namespace Print
