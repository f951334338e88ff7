#pragma once
#include "print/data/GeneratorDocumentWalk.h"
#include "print/data/GeneratorFillWriter.h"
#include "print/data/GeneratorHandOver.h"
#include "print/data/GeneratorOutput.h"
#include "print/data/GeneratorRasterWriter.h"
#include "print/data/GeneratorVectorWriter.h"

#include "core/ImagePath.h"
#include "core/PolygonList.h"
#include "core/fill/FillHandleInterface.h"
#include "core/spiral/SpiralMarkPathInterface.h"
#include "doc/EntityPrintInterface.h"
#include "laser/MarkParams.h"
#include "laser/SubMarkParams.h"

#include <QByteArray>
#include <QPolygonF>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace Print {

class PrintDocument;

//! Worker thread that walks a PrintDocument and writes its content as flat
//! print data, one piece at a time. A piece is handed over whenever the
//! piece exceeds the document's point limit or an entity asks to be
//! synchronised; the thread then sleeps until its supplier asks for more.
//! The work is done by its parts: the hand-over (baton and wait
//! conditions), the document walk, and the vector, raster and fill/spiral
//! writers; this class is the thread, the supplier's interface and the
//! callbacks of entities and of the fill and spiral generators.
//!
//! Threads and locks: the supplier's thread and the generator thread pass
//! the baton mutex back and forth. The supplier takes it in reset() and
//! hands it over only inside continueAndWait(); the generator holds it for
//! the whole of run() except while it waits for the supplier. Every member
//! is touched only by the holder of the baton, except the run flags isEnd,
//! interrupted, waitingSync and documentSplit (atomics of GeneratorOutput),
//! which the supplier also reads without it (from the board's notification
//! thread too).
//!
//! The thread is started by the first startGenerate() and kept until the
//! generator is deleted: between runs it sleeps on a condition of its own,
//! so a copy per mark costs no thread creation.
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
    //! continueAndWait() in two halves (GeneratorHandOver::letGo): true when
    //! there is a piece to wait for with waitForPiece().
    bool continueGeneration();
    void waitForPiece();
    //! Stops the generation (unless the document is already done), gives the
    //! baton up and returns once the run has ended.
    void doInterrupt();
    //! A generation run is under way (started and not yet over); the kept
    //! thread itself sleeps between runs. Hides QThread::isRunning().
    bool isRunning() const;
    //! The last built piece; empty when none was built.
    QByteArray pieceData() const;
    //! The last piece of the document has been built (or the walk is over).
    bool isEnd() const { return m_output.isEnd(); }
    //! The document needed more than one piece.
    bool isDocumentSplit() const { return m_output.isDocumentSplit(); }
    //! A piece generated in this run holds a record outside the field.
    bool isBeyondField() const { return m_output.isBeyondField(); }
    //! Fills go through `cache` (not owned, outlives the generator's runs;
    //! null: none). Set while the generator is not running.
    void setFillCache(FillResultCache* cache) { m_fill.setFillCache(cache); }
    //! Paused before a synchronised entity (rather than at the point limit).
    bool isWaitingSync() const { return m_output.isWaitingSync(); }
    void clearWaitingSync() { m_output.setWaitingSync(false); }
    //! Pieces built since reset().
    int piecesBuilt() const { return m_output.piecesBuilt(); }

    // ---- Fill::FillHandleInterface ----
    bool isFillInterrupted() override { return m_output.isInterrupted(); }
    void fillMoveTo(double x, double y) override;
    void fillLineTo(double x, double y) override;
    void fillPathEnd() override;

    // ---- Doc::EntityPrintInterface ----
    bool isPrintInterrupted() override { return m_output.isInterrupted(); }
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
    //! Returns once the run under way has made its last access to the
    //! generator's buffers (at once when none is).
    void waitForRunEnd();
    void printPolygons(const Core::PolygonList& polygons);

    // The parts, each for one concern; all touched by the holder of the
    // baton only (see GeneratorHandOver and GeneratorOutput for the few
    // members read without it).
    GeneratorHandOver m_handOver;    //!< baton and wait conditions
    GeneratorOutput m_output;        //!< piece, parameters, point limit, run flags
    GeneratorVectorWriter m_vector;  //!< jumps, marks, corners, points, slow power
    GeneratorRasterWriter m_raster;  //!< grey and one-bit images
    GeneratorFillWriter m_fill;      //!< fills and spirals
    GeneratorDocumentWalk m_walk;    //!< layer groups and the sync pause

    // The kept thread: a run is posted to it and it tells when the run is
    // over, both under m_runMutex (not the baton, which the run hands over).
    mutable std::mutex m_runMutex;
    std::condition_variable m_runPosted; //!< supplier -> thread: a run, or quit
    std::condition_variable m_runOver;   //!< thread -> supplier: the run has ended
    bool m_posted = false;  //!< a run waits for the thread
    bool m_idle = true;     //!< no run under way
    bool m_quit = false;    //!< the thread ends
    bool m_started = false; //!< the thread was started (it reports its exit)
    bool m_exited = false;  //!< the thread has made its last access
};

} // namespace Print
