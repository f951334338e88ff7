#pragma once
#include "print/data/PrintDataSupplyer.h"

#include <atomic>

namespace Print {

class ActionFrame;
class PrintFlatDataGenerator;

//! Supplier for documents with entities that print through a host-side
//! action: like the flat kind, but an action frame at the head of the queue
//! is carried out by its entity (doAction) instead of being sent, once the
//! board has marked everything before it.
//!
//! Threads: the main thread runs startSupply, doBuffer, doAction,
//! nextDocument and every manager call; requestDocument() comes from the
//! board's thread and only tries the supplier mutex, answering false when it
//! is busy. m_stopped, m_filling and m_actionPending are atomics;
//! m_generatorIdle belongs to the main thread.
class PrintActionDataSupplyer : public PrintDataSupplyer {
    Q_OBJECT

public:
    explicit PrintActionDataSupplyer(QObject* parent = nullptr);
    ~PrintActionDataSupplyer() override;

    void resetSupply() override;
    void startSupply() override;
    void beginFeeding() override;
    void stopFeeding() override;
    bool requestDocument(const Laser::DocumentSerialNumber& serialNumber) override;
    bool nextDocument() override;
    bool isDocumentSplit() const override;
    void haltGeneration() override;

    PrintFlatDataGenerator* generator() const { return m_generator; }
    bool isStopped() const { return m_stopped.load(); }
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
    QByteArray generateFirstPiece();
    QByteArray generateNextPiece();

    PrintFlatDataGenerator* m_generator;    //!< owned; baton passed with its thread
    std::atomic<bool> m_stopped{true};      //!< true until beginFeeding; doBuffer does nothing
    std::atomic<bool> m_filling{false};     //!< doBuffer is running
    std::atomic<bool> m_actionPending{false}; //!< a requestActionData is outstanding
    bool m_generatorIdle = true;            //!< main thread: reset, not started on the document
};

} // namespace Print
