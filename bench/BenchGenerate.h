#pragma once
// The supplier's loop over one whole document, for the benchmarks and the
// piece dump: each piece goes to `take` in order.
#include "print/data/PrintFlatDataGenerator.h"

template <typename Take>
void generateDocument(Print::PrintFlatDataGenerator& gen, Print::PrintDocument* doc, Take take)
{
    gen.reset();
    gen.startGenerate(doc);
    gen.continueAndWait();
    take(gen.pieceData());
    while (!gen.isEnd()) {
        gen.clearWaitingSync();
        gen.clearPieceData();
        gen.continueAndWait();
        take(gen.pieceData());
    }
    gen.doInterrupt();
}
