#pragma once
#include "print/data/PrintGeneratorDataSupplyer.h"

#include <atomic>

namespace Print {

class ActionFrame;

//! Supplier for documents with entities that print through a host-side
//! action: like the flat kind, but an action frame at the head of the queue
//! is carried out by its entity (doAction) instead of being sent, once the
//! board has marked everything before it.
//!
//! Threads: the main thread runs startSupply, doBuffer, doAction,
//! nextDocument and every manager call; requestDocument() comes from the
//! board's thread and only tries the supplier mutex, answering false when it
//! is busy. m_actionPending is atomic (see PrintGeneratorDataSupplyer for
//! the generator and the other atomics).
class PrintActionDataSupplyer : public PrintGeneratorDataSupplyer {
    Q_OBJECT

public:
    explicit PrintActionDataSupplyer(QObject* parent = nullptr);
    ~PrintActionDataSupplyer() override;

    void startSupply() override;
    void beginFeeding() override;
    bool requestDocument(const Laser::DocumentSerialNumber& serialNumber) override;
    bool nextDocument() override;

    bool isActionPending() const { return m_actionPending.load(); }

signals:
    //! An action frame waits at the head of the queue.
    void requestActionData();

public slots:
    //! Fills the queue up to three pieces (main thread).
    void doBuffer();
    //! Carries out the frame at the head once the board's FIFO is empty;
    //! true when it was carried out (and removed).
    bool doAction();

private:
    //! The entity named by the frame does its action; false when no entity
    //! of the document matches both identifier and name.
    bool performAction(const ActionFrame& frame);

    std::atomic<bool> m_actionPending{false}; //!< a requestActionData is outstanding
};

} // namespace Print
