#pragma once
#include "print/data/PrintFlatDataSupplyer.h"

namespace Print {

//! Low-delay supplier: when a copy is fully generated it advances the
//! document's variable data itself and goes on generating the next copy
//! into the same queue, so the board never waits between copies.
//!
//! Threads: as its base; the next copy is made in the main thread under the
//! supplier mutex.
class PrintFlatBufferDataSupplyer : public PrintFlatDataSupplyer {
    Q_OBJECT

public:
    explicit PrintFlatBufferDataSupplyer(QObject* parent = nullptr);
    ~PrintFlatBufferDataSupplyer() override;

    //! True: doBuffer already generates the next copy.
    bool nextDocument() override;

public slots:
    void doBuffer() override;

private:
    //! Advances the variable data and generates the first piece of the next
    //! copy; false when nothing more is to be generated (feeding stops for
    //! good when the data could not advance).
    bool generateNextCopy();
};

} // namespace Print
