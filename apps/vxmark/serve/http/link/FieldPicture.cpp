/*
 * Encodes the document into the pieces a run would send, replays each on a motion model and
 * renders the collected strokes as a square PNG. The placement reaches the encoder through the run
 * values in Core::Settings, which are shared, so they are saved before the encoding and put back
 * after it. A failure on the way gives an empty array and a text in *error.
 */
#include "FieldPicture.h"

#include "FieldRender.h"

#include "core/SettingKeys.h"
#include "core/Settings.h"
#include "doc/DocTransformData.h"

#include "laser/sim/FlatPieceReader.h"
#include "laser/sim/SimFieldRenderer.h"
#include "laser/sim/SimPieceExecutor.h"
#include "print/terminal/RunDataEncoder.h"

#include <QBuffer>

#include <algorithm>

namespace VxMark {

namespace {

//! Run values the placements of an encoding set, put back as they were after it.
class KeptRunValues
{
public:
    KeptRunValues()
    {
        Core::Settings* settings = Core::Settings::instance();
        for (const Core::SettingKey* key : keys())
            m_values.append(settings->hasRunValue(*key) ? settings->runValue(*key) : QVariant());
    }
    // A key that had no value was kept as an invalid variant and is removed here, so no placement
    // of the picture stays behind. Doing this in the destructor covers an early way out of the
    // scope too.
    ~KeptRunValues()
    {
        Core::Settings* settings = Core::Settings::instance();
        for (int i = 0; i < keys().size(); ++i) {
            if (m_values.at(i).isValid())
                settings->setRunValue(*keys().at(i), m_values.at(i));
            else
                settings->removeRunValue(*keys().at(i));
        }
    }

private:
    static const QList<const Core::SettingKey*>& keys()
    {
        static const QList<const Core::SettingKey*> k{&Core::RunValue::transform, &Core::RunValue::transformActive,
                                                       &Core::RunValue::transformCount};
        return k;
    }
    QList<QVariant> m_values;
};

} // namespace

QByteArray FieldPicture::png(Doc::Document* document, double fieldMm, const QPointF& offset, double angle,
                             QString* error)
{
    if (!document) {
        *error = QStringLiteral("no document loaded");
        return QByteArray();
    }
    Laser::Sim::SimPieceExecutor model(fieldMm);
    QVector<Laser::Sim::SimStroke> strokes;
    QString failure;
    // Called by the encoder with each piece. A piece that cannot be read leaves its reason in
    // failure and returns false to the encoder.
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
            // The width is known only while the segment's layer is at hand, so it is set before
            // the strokes join those of other segments.
            for (Laser::Sim::SimStroke& stroke : marked)
                stroke.spotUm = segment.layer.dotDiameter;
            strokes += marked;
        }
        return true;
    };
    Print::PrintErr::Err code = Print::PrintErr::NoErr;
    {
        // The print document places the part as the run will: the same
        // placement the station gives the run.
        const KeptRunValues kept;
        // Without offset and turn nothing is set here, and the encoder sees the run value as it
        // was found.
        if (!offset.isNull() || angle != 0.0) {
            Doc::DocTransformData::registerMetaTypes();
            const QList<Doc::DocTransformData> placements{Doc::DocTransformData(offset, angle)};
            Core::Settings::instance()->setRunValue(Core::RunValue::transform, QVariant::fromValue(placements));
        }
        code = Print::RunDataEncoder::encode(document, Print::RunDataEncoder::Options(), trace, &failure);
    }
    // The text is tested beside the code because the callback above writes it on its own; where
    // there is one, it is preferred to the general description.
    if (code != Print::PrintErr::NoErr || !failure.isEmpty()) {
        *error = failure.isEmpty() ? QString::fromUtf8(Print::PrintErr::describe(code)) : failure;
        return QByteArray();
    }
    Laser::Sim::SimRenderOptions options = FieldRender().options(document);
    options.fieldSizeMm = fieldMm;
    options.sizePx = 800;
    options.pxPerMm = 0.0;
    // The region is centred on the origin: a field of 110 mm runs from -55 to 55 on both axes.
    options.regionMm = QRectF(-fieldMm / 2.0, -fieldMm / 2.0, fieldMm, fieldMm);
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
