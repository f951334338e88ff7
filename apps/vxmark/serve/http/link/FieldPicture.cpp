#include "FieldPicture.h"

#include "FieldRender.h"

#include "laser/sim/FlatPieceReader.h"
#include "laser/sim/SimFieldRenderer.h"
#include "laser/sim/SimPieceExecutor.h"
#include "print/terminal/RunDataEncoder.h"

#include <QBuffer>

#include <algorithm>

namespace VxMark {

QByteArray FieldPicture::png(Doc::Document* document, double fieldMm, QString* error)
{
    if (!document) {
        *error = QStringLiteral("no document loaded");
        return QByteArray();
    }
    Laser::Sim::SimPieceExecutor model(fieldMm);
    QVector<Laser::Sim::SimStroke> strokes;
    QString failure;
    const auto trace = [&](const QByteArray& piece, int) {
        Laser::Sim::FlatPieceReader reader;
        if (!reader.read(piece)) {
            failure = QStringLiteral("a piece the board would refuse: %1").arg(reader.error().toString());
            return false;
        }
        for (const Laser::Sim::FlatSegmentInfo& segment : reader.piece().segments) {
            QVector<Laser::Sim::SimStroke> marked;
            model.beginSegment(segment.layer);
            for (const Laser::Sim::FlatRecordInfo& record : segment.records)
                model.execute(record, &marked);
            model.endSegment();
            for (Laser::Sim::SimStroke& stroke : marked)
                stroke.spotUm = segment.layer.dotDiameter;
            strokes += marked;
        }
        return true;
    };
    const Print::PrintErr::Err code =
        Print::RunDataEncoder::encode(document, Print::RunDataEncoder::Options(), trace, &failure);
    if (code != Print::PrintErr::NoErr || !failure.isEmpty()) {
        *error = failure.isEmpty() ? QString::fromUtf8(Print::PrintErr::describe(code)) : failure;
        return QByteArray();
    }
    Laser::Sim::SimRenderOptions options = FieldRender().options(document);
    options.fieldSizeMm = fieldMm;
    options.sizePx = 800;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!Laser::Sim::SimFieldRenderer::render(strokes, options).save(&buffer, "PNG")) {
        *error = QStringLiteral("the picture could not be written");
        return QByteArray();
    }
    return bytes;
}

} // namespace VxMark
