#pragma once
#include "print/data/PrintDataSupplyer.h"

#include <QByteArray>

#include <atomic>
#include <memory>

namespace Print {

class FillLookAhead;
class FillResultCache;
class PrintFlatDataGenerator;

//! What the suppliers that run a generator thread share (the flat, flat
//! buffer and action kinds): the generator and its baton, starting and
//! halting generation runs, taking their next piece, and filling the queue.
//!
//! Threads: the main thread runs every operation here; the generator thread
//! works only while it holds the generator's baton, which the supplier holds
//! whenever the generator is not working. m_stopped and m_filling are
//! atomics, read by board requests without the supplier mutex; m_generator
//! (the pointer) is fixed for the supplier's life; m_generatorIdle belongs
//! to the main thread.
class PrintGeneratorDataSupplyer : public PrintDataSupplyer {
    Q_OBJECT

public:
    explicit PrintGeneratorDataSupplyer(QObject* parent = nullptr);
    //! Interrupts and deletes the generator (the base then deletes the
    //! queue and the document).
    ~PrintGeneratorDataSupplyer() override;

    void resetSupply() override;
    //! Feeding off, the queue cut to its head, the baton taken straight
    //! back (so that every later doInterrupt() is made by its holder).
    void stopFeeding() override;
    bool isDocumentSplit() const override;
    bool isBeyondField() const override;
    void haltGeneration() override;

    PrintFlatDataGenerator* generator() const { return m_generator.get(); }
    FillResultCache* fillCache() const { return m_fillCache.get(); }
    FillLookAhead* fillLookAhead() const { return m_lookAhead.get(); }
    bool isStopped() const { return m_stopped.load(); }
    bool isFilling() const { return m_filling.load(); }

protected:
    //! Pieces queued ahead, the head included.
    static constexpr int kQueueDepth = 3;

    //! Restarts the generator on the document and waits for its first
    //! piece; the piece, empty when there is none. The caller holds the baton.
    QByteArray generateFirstPiece();
    //! generateFirstPiece() in two halves: the generator started on the
    //! document and let go; finishFirstPiece() waits for its first piece and
    //! answers it. In between the caller touches neither the generator nor
    //! the print document's copies.
    void beginFirstPiece();
    QByteArray finishFirstPiece();
    //! The next piece of the running generation, or of a generation started
    //! afresh after haltGeneration(); empty when there is none.
    QByteArray generateNextPiece();
    //! Ends the run in progress and generates the first piece of a new one
    //! into the queue, replacing what it holds.
    void restartGeneration();
    //! Has the fills of the next copies made ahead (FillLookAhead);
    //! `advanced`: the document was updated once since the last call.
    void lookAhead(bool advanced);
    //! Appends pieces of the running generation until the queue is full,
    //! feeding stops, the generator pauses before a synchronised entity or
    //! reaches the end. Answers false when another fill was in progress.
    bool fillQueue();

    //! Recent fills by exact input, for the generator and the look-ahead.
    //! beginFirstPiece() let the generator go; finishFirstPiece() waits for it.
    bool m_firstPieceLetGo = false;
    std::unique_ptr<FillResultCache> m_fillCache;
    //! Fills of the copies to come, made while the current one marks;
    //! declared after the cache, so it stops before the cache goes.
    std::unique_ptr<FillLookAhead> m_lookAhead;
    std::unique_ptr<PrintFlatDataGenerator> m_generator; //!< baton passed with its thread
    std::atomic<bool> m_stopped{true};      //!< true until beginFeeding; doBuffer does nothing
    std::atomic<bool> m_filling{false};     //!< doBuffer is running
    bool m_generatorIdle = true;            //!< main thread: reset, not started on the document
};

} // namespace Print
