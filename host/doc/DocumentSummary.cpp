/*
 * Turns a document into plain text for a person to read, and lists barcodes that scanners may fail
 * on. Both public methods walk the ids the storage gives in print order and only read the
 * document. One helper decides whether an entity is held back by its layer or its own mark
 * control, and both methods rely on it. The spot diameter of an entity's layer feeds the barcode
 * part, where the same fill query serves the description and the warnings. Groups are handled by
 * recursion, and the description carries one region through the whole walk to gather what prints.
 */
#include "doc/DocumentSummary.h"

#include "doc/ContentLinks.h"
#include "doc/VariableText.h"

#include "core/CoreFunctions.h"
#include "doc/BarcodeEntity.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/EntityInfoRegistry.h"
#include "doc/EntityType.h"
#include "doc/Layer.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"

#include <QStringList>
#include <QTextStream>

namespace Doc {

namespace {

// Three decimals with no exponent, so 0.5 reads 0.500 and a value below 0.0005 reads 0.000.
QString num(double v) { return QString::number(v, 'f', 3); }

QString rectText(const QRectF& r)
{
    if (r.isNull())
        return QStringLiteral("none");
    // For a rectangle at 10, 20 with size 30 x 5 this gives (10.000, 20.000) - (40.000, 25.000)
    // mm, 30.000 x 5.000 mm.
    return QStringLiteral("(%1, %2) - (%3, %4) mm, %5 x %6 mm")
        .arg(num(r.left()), num(r.top()), num(r.right()), num(r.bottom()), num(r.width()), num(r.height()));
}

QString quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Why an entity would not print ("" when it prints), as the print side decides.
QString notPrinting(const Storage& storage, const Entity& e)
{
    const QSharedPointer<Layer> layer = storage.queryLayer(e.layerID());
    if (!layer)
        return QStringLiteral("no such layer");
    // The first reason found wins: a switched-off layer hides that the entity's own marking is off
    // too.
    if (layer->closeMark())
        return QStringLiteral("layer switched off");
    if (e.entityData()->markControlData().closeMark())
        return QStringLiteral("marking switched off");
    return QString();
}

// Spot diameter in mm from the entity's layer. 0.0 stands for no layer, and describeBarcodeFill
// shows it as unknown.
double spotOf(const Storage& storage, const Entity& e)
{
    const QSharedPointer<Layer> layer = storage.queryLayer(e.layerID());
    return layer ? layer->markParams().dotDiameter() : 0.0;
}

QString fillText(const Fill::FillData& f)
{
    return QStringLiteral("spacing %1 mm, loop type %2, angle %3")
        .arg(num(f.spacing()))
        .arg(f.loopType())
        .arg(num(f.rotateAngle()));
}

// How a barcode is marked: its fills (own or default) or its outline.
void describeBarcodeFill(QTextStream& out, const Storage& storage, const BarcodeEntity& b, const QString& indent)
{
    const double spot = spotOf(storage, b);
    const QList<FillMarkData> fills = b.printFills(spot);
    if (fills.isEmpty()) {
        out << indent << "    marked as module outlines (no fill)\n";
        return;
    }
    // The fills listed come from printFills either way; this only tells whether the barcode has
    // valid fills of its own. If not, each line adds the module size and spot that the default was
    // asked for with.
    const bool own = !b.validFillMarkDatas().isEmpty();
    for (const FillMarkData& f : fills) {
        out << indent << "    fill: " << fillText(f.fillData());
        if (!own)
            out << " (default for module " << num(b.moduleSize()) << " mm, spot "
                << (spot > 0.0 ? num(spot) + QStringLiteral(" mm") : QStringLiteral("unknown")) << ")";
        out << "\n";
    }
}

// Appends to the list and never clears it, so one list gathers the findings of a whole document. A
// group has no warning of its own; its members are visited at any depth, and entities other than
// barcodes add nothing.
void collectWarnings(const Storage& storage, const Entity& e, QStringList* warnings)
{
    if (const auto* group = dynamic_cast<const ObjectGroupEntity*>(&e)) {
        for (const QSharedPointer<Entity>& m : group->entities())
            collectWarnings(storage, *m, warnings);
        return;
    }
    const auto* b = dynamic_cast<const BarcodeEntity*>(&e);
    if (!b)
        return;
    const QString who = QStringLiteral("barcode [%1]%2").arg(b->getID()).arg(
        b->name().isEmpty() ? QString() : QLatin1Char(' ') + quoted(b->name()));
    const double spot = spotOf(storage, *b);
    const QList<FillMarkData> fills = b->printFills(spot);
    // A hollow code gets this one message and returns, since without a fill there are no gaps to
    // measure.
    if (fills.isEmpty()) {
        *warnings << QStringLiteral("%1 is marked as module outlines only (\"outline\": true); scanners do not "
                                    "read a hollow code")
                         .arg(who);
        return;
    }
    // For a 0.5 mm module the limit is 0.05 mm: a gap of 0.05 passes and one of 0.06 warns. The
    // 1e-9 below keeps rounding in the doubles from reporting a gap that just meets the limit.
    const double limit = b->moduleSize() / 10.0;
    for (const FillMarkData& f : fills) {
        const double gap = BarcodeEntity::fillGap(f.fillData(), spot);
        // Each fill is judged alone, so a barcode with two wide fills gets two lines. All strings
        // go into one arg call, which fills the places in a single pass; a name holding %2 is then
        // not mistaken for a place.
        if (gap > limit + 1e-9) {
            *warnings << QStringLiteral("%1: its fill (spacing %2 mm, spot %3 mm) leaves gaps of %4 mm, wider than "
                                        "a tenth of its %5 mm module; scanners may not read it")
                             .arg(who, num(f.fillData().spacing()), num(spot), num(gap), num(b->moduleSize()));
        }
    }
}

// Writes one line for the entity, then its barcode fills and its members. The region is both input
// and output, shared by the whole recursion. groupPrints is false when the enclosing group prints
// as one piece, which overrides the entity's own state.
void describeEntity(QTextStream& out, const Storage& storage, const Entity& e, const QString& indent, QRectF& region,
                    bool groupPrints)
{
    const QString kind = EntityInfoRegistry::instance()->displayName(e.entityType());
    out << indent << "[" << e.getID() << "] " << kind;
    if (!e.name().isEmpty())
        out << " " << quoted(e.name());
    out << ", layer " << e.layerID();
    const QString text = e.contentText();
    if (!text.isEmpty() && e.entityType() != EntityType::ObjectGroup)
        out << ", text " << quoted(text);
    VariableText content;
    // The link part appears only when the content holds at least one link segment; other segments
    // are skipped.
    if (ContentLinks::contentOf(&e, &content) && content.hasLink()) {
        QStringList links;
        for (const VariableSegment& s : content.segments()) {
            if (s.type() != VariableSegment::Link)
                continue;
            QString part = QStringLiteral("[%1]").arg(s.linkEntity());
            // A start of 0 with a negative length means no range was set, and just the id is
            // shown. Start 2 and length 3 on entity 7 read as [7] from 2, 3 characters, followed
            // by the current text.
            if (s.linkFrom() != 0 || s.linkLength() >= 0)
                part += s.linkLength() >= 0 ? QStringLiteral(" from %1, %2 characters").arg(s.linkFrom()).arg(s.linkLength())
                                            : QStringLiteral(" from %1").arg(s.linkFrom());
            links << part + QStringLiteral(" = ") + quoted(s.currentText());
        }
        out << ", linked to " << links.join(QStringLiteral("; "));
    }
    out << ", region " << rectText(e.regionRect());

    const auto* group = dynamic_cast<const ObjectGroupEntity*>(&e);
    QString reason = notPrinting(storage, e);
    if (!groupPrints)
        reason = QStringLiteral("part of its group");
    // A group that splits for printing is reported as printing through its members and does not
    // count as printing itself. This keeps its own rectangle out of the region, to which its
    // members add theirs.
    const bool throughMembers = group && group->splitPrint() && reason.isEmpty();
    const bool prints = reason.isEmpty() && !throughMembers;
    out << ": "
        << (throughMembers ? QStringLiteral("prints through its members")
                           : prints ? QStringLiteral("prints") : QStringLiteral("not printed (%1)").arg(reason))
        << "\n";
    if (const auto* barcode = dynamic_cast<const BarcodeEntity*>(&e))
        describeBarcodeFill(out, storage, *barcode, indent);
    // Entities whose outline is excluded, or that serve as source data, are reported as printing
    // yet leave the region unchanged.
    if (prints && !e.isOutlineExcluded() && !e.entityData()->markControlData().isSourceData())
        region = Core::calcRegion(region, e.regionRect());

    // Members follow directly below their group, indented four spaces more.
    if (group) {
        const bool membersPrint = group->splitPrint() && notPrinting(storage, e).isEmpty();
        for (const QSharedPointer<Entity>& m : group->entities())
            describeEntity(out, storage, *m, indent + QStringLiteral("    "), region, membersPrint);
    }
}

} // namespace

QString DocumentSummary::describe(const Document& document)
{
    QString text;
    QTextStream out(&text);
    const Storage& storage = *document.storage();
    const QSharedPointer<DocObject> settings = storage.queryDocObjectDirect();
    const Laser::PrintModeParams mode = settings->printModeData();
    const Laser::PrintCountParams count = settings->printCountData();

    out << "Document: " << (document.filePath().isEmpty() ? QStringLiteral("(not saved)") : document.filePath()) << "\n";
    out << "Print mode " << mode.mode() << ", start mode " << int(mode.staticParams().mode()) << ", start delay "
        << mode.staticParams().startDelayTime() << ", interval " << mode.staticParams().continusIntervalTime()
        << " ms; print count total " << count.total() << " (0 = unlimited), finished " << count.finishedCount() << "\n";

    const QList<int> layers = storage.queryInfiniteDrawLayers();
    out << "Layers (" << layers.size() << "):\n";
    for (int id : layers) {
        const QSharedPointer<Layer> l = storage.queryLayer(id);
        const Laser::MarkParams p = l->markParams();
        out << "  [" << id << "] " << (l->name().isEmpty() ? QStringLiteral("(unnamed)") : quoted(l->name()))
            << (l->closeMark() ? " switched off" : "") << ": marking count " << p.markingCount() << ", speed "
            << num(p.markingSpeed()) << " mm/s, power " << num(p.power()) << " %, frequency " << num(p.frequency())
            << " kHz, pulse width " << num(p.pulseWidth()) << " ns";
        // Either distance above zero shows both, so a rise of 2 with no fall reads 2.000 / 0.000.
        const Laser::SlowPowerCtrlData slow = l->slowPowerCtrlData();
        if (slow.slowPowerRiseDist() > 0 || slow.slowPowerFallDist() > 0)
            out << ", slow power rise " << num(slow.slowPowerRiseDist()) << " / fall " << num(slow.slowPowerFallDist()) << " mm";
        const SpiralMark::SpiralMarkData spiral = l->spiralMarkData();
        if (spiral.enable())
            out << ", spiral diameter " << num(spiral.diameter()) << " mm, centre distance " << num(spiral.centreDist()) << " mm";
        out << "\n";
    }

    const QList<int> entities = storage.queryInfiniteDrawEntities();
    out << "Entities (" << entities.size() << "), in print order:\n";
    // Starts as a null rectangle, so a document in which nothing counts towards the region ends
    // with none.
    QRectF region;
    for (int id : entities) {
        const QSharedPointer<Entity> e = storage.queryEntity(id);
        // Top-level entities have no enclosing group to hold them back, hence true.
        describeEntity(out, storage, *e, QStringLiteral("  "), region, true);
    }
    out << "Document region: " << rectText(region) << "\n";
    out.flush();
    return text;
}

QStringList DocumentSummary::warnings(const Document& document)
{
    QStringList list;
    const Storage& storage = *document.storage();
    for (int id : storage.queryInfiniteDrawEntities()) {
        const QSharedPointer<Entity> e = storage.queryEntity(id);
        // An entity that will not print gets no warnings, as a barcode on a switched-off layer
        // cannot come out badly.
        if (e && notPrinting(storage, *e).isEmpty())
            collectWarnings(storage, *e, &list);
    }
    return list;
}

} // namespace Doc
