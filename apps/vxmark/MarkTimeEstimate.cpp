/*
 * Encodes the document as a run would, but hands each piece to a reader and a motion model instead
 * of a board, and adds up the times.
 */
#include "MarkTimeEstimate.h"

#include "print/terminal/RunDataEncoder.h"

#include "laser/sim/FlatPieceReader.h"
#include "laser/sim/SimPieceExecutor.h"

namespace VxMark {

MarkTimeEstimate MarkTimeEstimate::of(Doc::Document* document, double fieldMm)
{
    MarkTimeEstimate out;
    Laser::Sim::SimPieceExecutor model(fieldMm);
    double us = 0.0;
    // The pieces a run would send for one part, timed as the board marks them.
    const auto time = [&](const QByteArray& piece, int) {
        Laser::Sim::FlatPieceReader reader;
        if (!reader.read(piece)) {
            // Only accepted pieces are counted, so a refusal of the third reads "piece 3".
            out.error = QStringLiteral("piece %1 would be refused: %2").arg(out.pieces + 1).arg(reader.error().toString());
            return false;
        }
        us += model.executePiece(reader.piece());
        ++out.pieces;
        return true;
    };
    QString error;
    const Print::PrintErr::Err code = Print::RunDataEncoder::encode(document, Print::RunDataEncoder::Options(), time, &error);
    // A refusal noted by the callback names the piece and is kept over the encoder's own message.
    if (code != Print::PrintErr::NoErr && out.error.isEmpty())
        out.error = error.isEmpty() ? Print::PrintErr::describe(code) : error;
    if (out.error.isEmpty() && out.pieces == 0)
        out.error = QStringLiteral("nothing would print");
    out.ok = out.error.isEmpty();
    // After a failure this holds just the time summed so far, so ok must be checked first.
    out.ms = us / 1000.0;
    return out;
}

} // namespace VxMark
