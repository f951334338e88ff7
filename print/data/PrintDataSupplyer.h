#pragma once
#include "app/TransactionListener.h"
#include "laser/DocumentSerialNumber.h"

#include <QMutex>
#include <QObject>

#include <memory>

namespace Print {

class PrintDataQueue;
class PrintDocument;

//! Base of the print data suppliers: owns the print document and a queue of
//! at most three ready pieces, and matches the board's document requests
//! against the pieces it has handed out by the serial number the board
//! quotes back.
//!
//! Threads: created, fed and deleted in the main thread (the supplier's
//! thread). requestDocument() arrives from the board's notification thread.
//! m_lock (the supplier mutex) guards m_serialNumber, m_consumedCount and
//! m_firstRequestPending; the queue guards itself. m_updateStep and
//! m_document (the pointer) belong to the main thread.
class PrintDataSupplyer : public QObject, public App::TransactionListener {
    Q_OBJECT

public:
    explicit PrintDataSupplyer(QObject* parent = nullptr);
    //! Deletes the queue and the document.
    ~PrintDataSupplyer() override;

    //! Takes the document over (deleted with the supplier). Main thread,
    //! before the first startSupply().
    void setDocument(PrintDocument* document);
    PrintDocument* document() const { return m_document.get(); }
    PrintDataQueue* queue() const { return m_queue.get(); }
    //! The last serial number seen in a board request.
    Laser::DocumentSerialNumber serialNumber() const;
    //! Serial-number changes not yet matched by removing a piece.
    int consumedCount() const;
    bool isFirstRequestPending() const;
    //! The step the controller passes to the host's data update; always 1.
    int updateStep() const { return m_updateStep; }

    //! True when the document's print region leaves the square field of
    //! run value "LenRegion" (mm) plus 0.1 mm, centred on the origin.
    virtual bool isBeyondRegion(PrintDocument* document);
    //! Forgets the request bookkeeping of a previous run.
    virtual void resetSupply();
    //! Generates the first piece into the queue.
    virtual void startSupply();
    //! Lets the queue fill up.
    virtual void beginFeeding();
    virtual void stopFeeding();
    //! A board request: true when the head of the queue is to be sent now.
    //! Base step: a serial number that differs from the stored one is copied
    //! and counted as the board having taken a piece (answers true).
    virtual bool requestDocument(const Laser::DocumentSerialNumber& serialNumber);
    //! Prepares the next copy after a finished mark; false when the
    //! document's variable data could not advance.
    virtual bool nextDocument();
    //! nextDocument() in two halves, for a caller that works on other things
    //! (nothing of the supplier's or of the print copies) while the copy's
    //! first piece is generated: beginNextDocument() answers as nextDocument
    //! would, finishNextDocument() ends it and must come before any other
    //! call. The kinds without it do all the work in the first.
    virtual bool beginNextDocument() { return nextDocument(); }
    virtual void finishNextDocument() {}
    //! The next board request sends the head without consuming anything.
    virtual void markFirstRequest();
    virtual bool isDocumentSplit() const;
    //! A piece generated for the document holds a record outside the field.
    virtual bool isBeyondField() const;
    //! Ends any generation in progress, so that the document's copies may be
    //! replaced; the next refill generates the document from its start.
    virtual void haltGeneration();

    //! Drops every queued piece and the consumed count (dynamic updates).
    void discardQueue();

    // App::TransactionListener
    bool updateTransactionListener() override;

signals:
    //! Asks the supplier's own thread to refill the queue.
    void requestBuffer();

protected:
    //! Base step of requestDocument(); the caller holds m_lock.
    bool countSerialNumber(const Laser::DocumentSerialNumber& serialNumber);
    //! Removes one piece per counted serial-number change; the caller holds
    //! m_lock. A count left over once the queue is empty is dropped: the
    //! board can only have taken pieces that were in the queue, and keeping
    //! the count would remove a later piece that was never sent.
    void popConsumedPieces();
    //! The reset shared by every kind: base step, then step 1, no consumed
    //! pieces, serial number of a fresh run.
    void resetCounting();

    mutable QMutex m_lock;                       //!< the supplier mutex
    std::unique_ptr<PrintDocument> m_document;   //!< main thread
    const std::unique_ptr<PrintDataQueue> m_queue; //!< guards itself
    Laser::DocumentSerialNumber m_serialNumber;  //!< m_lock
    int m_consumedCount = 0;                     //!< m_lock
    int m_updateStep = 1;                        //!< main thread
    bool m_firstRequestPending = false;          //!< m_lock
};

} // namespace Print
