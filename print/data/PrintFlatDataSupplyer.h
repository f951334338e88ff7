#pragma once
#include "print/data/PrintDataSupplyer.h"

#include <atomic>

namespace Print {

class PrintFlatDataGenerator;

//! Supplies the pieces of one copy of the document; the next copy is
//! generated when the controller reports a finished mark (nextDocument).
//!
//! Threads: the main thread runs startSupply, doBuffer, nextDocument and
//! every manager call; the generator thread works only while it holds the
//! generator's baton; requestDocument() comes from the board's thread.
//! m_stopped and m_filling are atomics, read by requestDocument without the
//! supplier mutex. m_generator (the pointer) is fixed for the supplier's life;
//! m_generatorIdle belongs to the main thread.
class PrintFlatDataSupplyer : public PrintDataSupplyer {
    Q_OBJECT

public:
    explicit PrintFlatDataSupplyer(QObject* parent = nullptr);
    //! Interrupts and deletes the generator (the base then deletes the
    //! queue and the document).
    ~PrintFlatDataSupplyer() override;

    void resetSupply() override;
    void startSupply() override;
    //! Feeding on, and the queue filled at once.
    void beginFeeding() override;
    void stopFeeding() override;
    bool requestDocument(const Laser::DocumentSerialNumber& serialNumber) override;
    bool nextDocument() override;
    bool isDocumentSplit() const override;
    void haltGeneration() override;

    PrintFlatDataGenerator* generator() const { return m_generator; }
    bool isStopped() const { return m_stopped.load(); }
    bool isFilling() const { return m_filling.load(); }

public slots:
    //! Fills the queue up to three pieces (main thread).
    virtual void doBuffer();

protected:
    //! Restarts the generator on the document and waits for its first
    //! piece; the piece, empty when there is none. The caller holds the baton.
    QByteArray generateFirstPiece();
    //! The next piece of the running generation, or of a generation started
    //! afresh after haltGeneration(); empty when there is none.
    QByteArray generateNextPiece();

    PrintFlatDataGenerator* m_generator;    //!< owned; baton passed with its thread
    std::atomic<bool> m_stopped{true};      //!< true until beginFeeding; doBuffer does nothing
    std::atomic<bool> m_filling{false};     //!< doBuffer is running
    bool m_generatorIdle = true;            //!< main thread: reset, not started on the document
};

} // namespace Print
