#pragma once
#include "print/data/PrintGeneratorDataSupplyer.h"

namespace Print {

//! Supplies the pieces of one copy of the document; the next copy is
//! generated when the controller reports a finished mark (nextDocument).
//!
//! Threads: the main thread runs startSupply, doBuffer, nextDocument and
//! every manager call; requestDocument() comes from the board's thread (see
//! PrintGeneratorDataSupplyer for the generator and the atomics).
class PrintFlatDataSupplyer : public PrintGeneratorDataSupplyer {
    Q_OBJECT

public:
    explicit PrintFlatDataSupplyer(QObject* parent = nullptr);
    ~PrintFlatDataSupplyer() override;

    void startSupply() override;
    //! Feeding on, and the queue filled at once.
    void beginFeeding() override;
    bool requestDocument(const Laser::DocumentSerialNumber& serialNumber) override;
    bool nextDocument() override;
    bool beginNextDocument() override;
    void finishNextDocument() override;

public slots:
    //! Fills the queue up to three pieces (main thread).
    virtual void doBuffer();

private:
    //! beginNextDocument() let the generator go on the next copy.
    bool m_nextPending = false;
};

} // namespace Print
