#include "RefusalReport.h"

#include "print/document/FieldExtent.h"
#include "print/document/PrintDocument.h"
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/RunDataEncoder.h"

#include "core/DPIPathHandler.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentWriter.h"
#include "doc/Entity.h"
#include "doc/Layer.h"
#include "doc/Storage.h"
#include "laser/LaserConfig.h"
#include "laser/sim/FlatPieceReader.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace VxMark {

namespace {

// Generated marks are probed on a field this many times wider, so that
// what leaves the real field does not wrap around in the record's 16 bits.
constexpr double kProbeScale = 16.0;
// Documents with more printing entities are probed as a whole only.
constexpr int kMaxProbedEntities = 200;

double fieldEdgeMm()
{
    return Laser::LaserConfig::instance()->laserCalibParams().region();
}

QString mm(double value)
{
    return QString::number(value, 'f', 3);
}

QString fieldText(double edgeMm)
{
    return QStringLiteral("the %1 mm field spans %2 to %3 mm").arg(mm(edgeMm), mm(-edgeMm / 2.0), mm(edgeMm / 2.0));
}

// The board field of the probe, put back when it ends.
class WiderField
{
public:
    explicit WiderField(double scale)
        : m_saved(Laser::LaserConfig::instance()->laserCalibParams())
    {
        Laser::LaserCalibratParams wide = m_saved;
        wide.setRegion(m_saved.region() * scale);
        Laser::LaserConfig::instance()->setLaserCalibParams(wide);
    }
    ~WiderField() { Laser::LaserConfig::instance()->setLaserCalibParams(m_saved); }
    WiderField(const WiderField&) = delete;
    WiderField& operator=(const WiderField&) = delete;

private:
    Laser::LaserCalibratParams m_saved;
};

//! The extent (mm) of every marked or jumped-to point the print module
//! generates for the document, on the wider field; false when it
//! generates nothing or fails.
bool generatedExtent(Doc::Document* document, QRectF* extentMm)
{
    const WiderField wider(kProbeScale);
    const Core::DPIPathHandler dots(Print::PrintDocument::laserFieldDpi());
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0; // mm
    bool any = false;
    Print::RunDataEncoder::Options options;
    const auto collect = [&](const QByteArray& piece, int) {
        const Laser::Sim::FlatPieceReader reader(piece);
        for (const Laser::Sim::FlatSegmentInfo& segment : reader.piece().segments) {
            for (const Laser::Sim::FlatRecordInfo& record : segment.records) {
                const QString name = record.name();
                if (name != QLatin1String("JumpTo") && name != QLatin1String("MarkTo")
                    && name != QLatin1String("MarkPoint") && name != QLatin1String("DotTo"))
                    continue;
                const QPointF p = dots.mapToPhysical(QPointF(record.x(), record.y()));
                x0 = any ? std::min(x0, p.x()) : p.x();
                x1 = any ? std::max(x1, p.x()) : p.x();
                y0 = any ? std::min(y0, p.y()) : p.y();
                y1 = any ? std::max(y1, p.y()) : p.y();
                any = true;
            }
        }
        return true;
    };
    QString error;
    if (Print::RunDataEncoder::encode(document, options, collect, &error) != Print::PrintErr::NoErr || !any)
        return false;
    *extentMm = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    return true;
}

//! The print module refuses what it generates for the document on the
//! board's own field as a record outside the field: the verdict of a run.
bool generatesBeyond(Doc::Document* document)
{
    Print::RunDataEncoder::Options options;
    QString error;
    const auto ignore = [](const QByteArray&, int) { return true; };
    return Print::RunDataEncoder::encode(document, options, ignore, &error) == Print::PrintErr::PrintRegionErr;
}

//! The entities whose generated marks leave the field: the document as it
//! is now, then (when it does) each printing entity encoded alone from a
//! copy of it, named with the extent of its marks.
QStringList generatedBeyond(Doc::Document* document, double edgeMm)
{
    QStringList lines;
    if (!generatesBeyond(document))
        return lines;
    const QByteArray data = Doc::DocumentWriter::toData(*document);
    const QString baseDir = QFileInfo(document->filePath()).absolutePath();
    const QList<int> drawn = document->storage()->queryInfiniteDrawEntities();
    const QList<int> printing = Print::PrintDocument::printEntityIDs(document);
    if (printing.size() <= kMaxProbedEntities) {
        for (int id : printing) {
            QString error;
            std::unique_ptr<Doc::Document> alone = Doc::DocumentReader::readData(data, document->filePath(), baseDir, &error);
            if (!alone)
                break;
            for (int other : drawn) {
                if (other != id)
                    alone->storage()->removeEntity(other);
            }
            QRectF extent;
            const QSharedPointer<Doc::Entity> entity = alone->storage()->queryEntity(id);
            if (entity && generatesBeyond(alone.get()) && generatedExtent(alone.get(), &extent))
                lines << QStringLiteral("%1 marks %2, beyond the field (%3)")
                             .arg(Print::FieldExtent::label(*entity), Print::FieldExtent::extentText(extent),
                                  fieldText(edgeMm));
        }
    }
    QRectF extent;
    if (lines.isEmpty())
        lines << (generatedExtent(document, &extent)
                      ? QStringLiteral("its marks reach %1, beyond the field (%2)")
                            .arg(Print::FieldExtent::extentText(extent), fieldText(edgeMm))
                      : QStringLiteral("its marks reach beyond the field (%1)").arg(fieldText(edgeMm)));
    return lines;
}

//! Why no entity prints: each entity that does not, with its reason.
QStringList nothingPrints(Doc::Document* document)
{
    Doc::Storage* storage = document->storage();
    const QList<int> drawn = storage->queryInfiniteDrawEntities();
    if (drawn.isEmpty())
        return {QStringLiteral("it holds no entity")};
    QStringList lines;
    for (int id : drawn) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity)
            continue;
        const QSharedPointer<Doc::Layer> layer = storage->queryLayer(entity->layerID());
        QString reason;
        if (!layer)
            reason = QStringLiteral("its layer %1 does not exist").arg(entity->layerID());
        else if (layer->closeMark())
            reason = QStringLiteral("its layer %1 is closed (\"closeMark\": true)").arg(entity->layerID());
        else if (entity->markControlData().closeMark())
            reason = QStringLiteral("it is switched off (\"closeMark\": true in its mark control)");
        else
            reason = QStringLiteral("it is not selected for this run");
        lines << QStringLiteral("%1 is not printed: %2").arg(Print::FieldExtent::label(*entity), reason);
    }
    return lines;
}

//! The printing entities whose variable data cannot take the next step.
QStringList cannotAdvance(Doc::Document* document)
{
    QStringList lines;
    Doc::Storage* storage = document->storage();
    for (int id : Print::PrintDocument::printEntityIDs(document)) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity)
            continue;
        const std::unique_ptr<Doc::Entity> copy(entity->clone());
        Doc::DataUpdateRecorder recorder;
        if (!copy || (copy->updateData(&recorder, 1, nullptr) && !recorder.isUpdateError()))
            continue;
        // The recorder's text is not shown: the entity may already stand one
        // step past the mark that failed, so its numbers would be off by one.
        lines << QStringLiteral("%1 cannot take its next content").arg(Print::FieldExtent::label(*entity));
    }
    return lines;
}

//! The layers whose marking speed lies outside the allowed range.
QStringList speedOutOfRange(Doc::Document* document)
{
    // The range the run's start applied (the run has warned of crossed bounds).
    double minimum = 0.0;
    double maximum = 0.0;
    Print::PrintTerminal::markSpeedRange(&minimum, &maximum, false);
    QStringList lines;
    for (int id : Print::PrintDocument::printLayerIDs(document)) {
        const QSharedPointer<Doc::Layer> layer = document->storage()->queryLayer(id);
        if (!layer)
            continue;
        const double speed = layer->markParams().markingSpeed();
        if (speed < minimum || speed > maximum)
            lines << QStringLiteral("layer %1 marks at %2 mm/s, outside the allowed %3 to %4 mm/s "
                                    "([MarkControl] minMarkSpeed, maxMarkSpeed)")
                         .arg(id)
                         .arg(speed)
                         .arg(minimum)
                         .arg(maximum);
    }
    if (lines.isEmpty())
        lines << QStringLiteral("a fill marks at a speed outside the allowed %1 to %2 mm/s").arg(minimum).arg(maximum);
    return lines;
}

} // namespace

QStringList RefusalReport::beyondField(Doc::Document* document)
{
    QStringList lines;
    if (!document)
        return lines;
    const double edgeMm = fieldEdgeMm();
    for (const Print::EntityExtent& e : Print::FieldExtent::outlinesBeyond(document, edgeMm))
        lines << QStringLiteral("%1 lies at %2, beyond the field (%3)")
                     .arg(e.label, Print::FieldExtent::extentText(e.extentMm), fieldText(edgeMm));
    if (lines.isEmpty())
        lines = generatedBeyond(document, edgeMm);
    return lines;
}

QStringList RefusalReport::explain(Print::PrintErr::Err code, Doc::Document* document, const QString& path)
{
    const QString doc = QDir::toNativeSeparators(path);
    QStringList lines;
    if (document) {
        switch (code) {
        case Print::PrintErr::NoPrintObject: lines = nothingPrints(document); break;
        case Print::PrintErr::DataUpdateErr1:
        case Print::PrintErr::DataUpdateErr2:
        case Print::PrintErr::DataUpdateErr4:
        case Print::PrintErr::UpdateNextErr: lines = cannotAdvance(document); break;
        case Print::PrintErr::PrintRegionErr: lines = beyondField(document); break;
        case Print::PrintErr::MarkSpeedTooLow:
        case Print::PrintErr::MarkSpeedTooHigh: lines = speedOutOfRange(document); break;
        case Print::PrintErr::MultiPieceForbidden:
            lines << QStringLiteral("its data is cut into several pieces, which the board cannot repeat by itself "
                                    "(start mode 4)");
            break;
        case Print::PrintErr::SendDocumentErr: lines << QStringLiteral("the board did not take its data"); break;
        default: break;
        }
    }
    if (lines.isEmpty())
        lines << QStringLiteral("refused");
    for (QString& line : lines)
        line.prepend(doc + QStringLiteral(": "));
    return lines;
}

} // namespace VxMark
