#include "print/document/CodeClearance.h"

#include "print/document/PrintDocument.h"

#include "doc/BarcodeEntity.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/EntityInfoRegistry.h"
#include "doc/PathEntity.h"
#include "doc/Storage.h"

#include <QPolygonF>
#include <QSharedPointer>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Print {

namespace {

// Intrusions smaller than this are rounding, mm.
constexpr double kToleranceMm = 1e-6;

QString mm(double value) { return QString::number(value, 'f', 2); }

QString modules(int n) { return n == 1 ? QStringLiteral("1 module") : QStringLiteral("%1 modules").arg(n); }

struct Placed
{
    QSharedPointer<Doc::Entity> entity;
    QRectF bounds;   // on the field, mm
    QPolygonF outline; // its bounds in its own frame, placed: tighter than bounds for a turned entity
    //! A path without fills marks only its lines (a border around a plate):
    //! those lines on the field, mm, so that what they enclose stays clear.
    QList<QPolygonF> lines;
    int order = 0; //!< place in the document's order, so that findings read in it
};

//! The lines a path without fills marks; empty for every other entity.
QList<QPolygonF> markedLines(const Doc::Entity& entity)
{
    QList<QPolygonF> lines;
    if (!dynamic_cast<const Doc::PathEntity*>(&entity) || !entity.validFillMarkDatas().isEmpty())
        return lines;
    const Core::PathVariant path = entity.pathVariant();
    for (const QPolygonF& line : path.toPolygonList())
        lines << line;
    for (const QPointF& point : path.toPoints())
        lines << QPolygonF(QVector<QPointF>{point, point});
    return lines;
}

//! Clips the segment a-b to window (Liang-Barsky); false when none of it is inside.
bool clipSegment(QPointF* a, QPointF* b, const QRectF& window)
{
    const double dx = b->x() - a->x();
    const double dy = b->y() - a->y();
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a->x() - window.left(), window.right() - a->x(), a->y() - window.top(),
                         window.bottom() - a->y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = *a;
    *a = start + QPointF(dx, dy) * t0;
    *b = start + QPointF(dx, dy) * t1;
    return true;
}

//! The bounds (in the frame toFrame maps to) of the parts of lines inside
//! window; null when no line enters it.
QRectF linesInside(const QList<QPolygonF>& lines, const QTransform& toFrame, const QRectF& window)
{
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (const QPolygonF& line : lines) {
        const QPolygonF mapped = toFrame.map(line);
        for (int i = 0; i + 1 < mapped.size(); ++i) {
            QPointF a = mapped.at(i);
            QPointF b = mapped.at(i + 1);
            if (!clipSegment(&a, &b, window))
                continue;
            for (const QPointF& p : {a, b}) {
                left = any ? std::min(left, p.x()) : p.x();
                right = any ? std::max(right, p.x()) : p.x();
                top = any ? std::min(top, p.y()) : p.y();
                bottom = any ? std::max(bottom, p.y()) : p.y();
                any = true;
            }
        }
    }
    // A line that only touches still counts: a box of at least a hair.
    return any ? QRectF(QPointF(left, top), QPointF(std::max(right, left + 1e-9), std::max(bottom, top + 1e-9)))
               : QRectF();
}

// The entity's bounds in its own frame, placed on the field.
QPolygonF outlineOf(const Doc::Entity& entity)
{
    bool invertible = false;
    const QTransform toLocal = entity.placement().inverted(&invertible);
    if (!invertible)
        return QPolygonF(entity.regionRect());
    Core::PathVariant path = entity.pathVariant();
    path.transform(toLocal);
    return entity.placement().map(QPolygonF(path.boundingRect()));
}

// One entity belongs to the other (a group and its member).
bool related(const Doc::Entity& a, const Doc::Entity& b)
{
    return a.objectGroupID() == b.getID() || b.objectGroupID() == a.getID();
}

// Quiet zone check of one code against the others and the field.
void checkCode(const Doc::BarcodeEntity& code, const QList<Placed>& others, double fieldMm,
               QList<ClearanceFinding>* out)
{
    const int symbology = int(code.symbology());
    const bool linear = symbology == Doc::BarcodeEntity::Code128 || symbology == Doc::BarcodeEntity::Ean13;
    const double x = code.moduleSize();
    const double before = CodeClearance::quietZoneBefore(symbology) * x;
    const double after = CodeClearance::quietZoneAfter(symbology) * x;
    bool invertible = false;
    const QTransform toLocal = code.placement().inverted(&invertible);
    if (!invertible)
        return;
    // The dark modules in the code's own frame; the human-readable line
    // under 1-D bars (strokes) is text beside the code, not the symbol.
    Core::PathVariant modulesOnly;
    for (const Core::PolygonList& group : code.pathVariant().toPolygonLists())
        modulesOnly.addPolygonList(group);
    modulesOnly.transform(toLocal);
    const QRectF symbol = modulesOnly.boundingRect();
    if (symbol.isEmpty())
        return;
    // 2-D codes keep the zone on all four sides; 1-D codes before and after the bars.
    const QRectF zone = symbol.adjusted(-before, linear ? 0.0 : -before, after, linear ? 0.0 : before);
    const QString name = CodeClearance::label(&code);
    const QString required = QStringLiteral("quiet zone of %1 (%2 mm)")
                                 .arg(modules(CodeClearance::quietZoneBefore(symbology)), mm(before));

    for (const Placed& other : others) {
        if (other.entity->getID() == code.getID() || related(*other.entity, code))
            continue;
        QRectF o = toLocal.map(other.outline).boundingRect();
        if (!other.lines.isEmpty()) {
            // Only the lines count: the zone is clear when none enters it.
            o = linesInside(other.lines, toLocal, zone);
            if (o.isNull())
                continue;
        }
        if (linear && (o.bottom() <= symbol.top() || o.top() >= symbol.bottom()))
            continue; // above or below the bars: 1-D codes need no zone there
        // Distances from the symbol along its axes (0 where they overlap);
        // the entity is in the zone when nearer than the zone along both,
        // as deep as the lesser of the two shortfalls.
        const double gapX = std::max({0.0, o.left() - symbol.right(), symbol.left() - o.right()});
        const double gapY = std::max({0.0, o.top() - symbol.bottom(), symbol.top() - o.bottom()});
        const double zoneX = o.left() >= symbol.right() ? after : before;
        const double depth = linear ? zoneX - gapX : std::min(zoneX - gapX, before - gapY);
        if (depth <= kToleranceMm)
            continue;
        ClearanceFinding f;
        f.kind = ClearanceFinding::QuietZone;
        f.entityID = code.getID();
        f.otherID = other.entity->getID();
        f.depthMm = depth;
        f.text = gapX == 0.0 && gapY == 0.0
            ? QStringLiteral("%1: %2 lies on the code (%3)").arg(name, CodeClearance::label(other.entity.data()), required)
            : QStringLiteral("%1: %2 reaches %3 mm into its %4")
                  .arg(name, CodeClearance::label(other.entity.data()), mm(depth), required);
        *out << f;
    }

    // The zone on the field, against the field's edges.
    const QRectF onField = code.placement().map(QPolygonF(zone)).boundingRect();
    const double half = fieldMm / 2.0;
    const double beyond = std::max({onField.right() - half, -half - onField.left(), onField.bottom() - half,
                                    -half - onField.top(), 0.0});
    if (fieldMm > 0.0 && beyond > kToleranceMm) {
        ClearanceFinding f;
        f.kind = ClearanceFinding::FieldEdge;
        f.entityID = code.getID();
        f.depthMm = beyond;
        f.text = QStringLiteral("%1: its %2 reaches %3 mm beyond the edge of the %4 mm field")
                     .arg(name, required, mm(beyond), QString::number(fieldMm, 'g', 6));
        *out << f;
    }
}

} // namespace

int CodeClearance::quietZoneBefore(int symbology)
{
    switch (symbology) {
    case Doc::BarcodeEntity::DataMatrix: return 1;
    case Doc::BarcodeEntity::QrCode: return 4;
    case Doc::BarcodeEntity::Code128: return 10;
    case Doc::BarcodeEntity::Ean13: return 11;
    default: return 1;
    }
}

int CodeClearance::quietZoneAfter(int symbology)
{
    return symbology == Doc::BarcodeEntity::Ean13 ? 7 : quietZoneBefore(symbology);
}

QString CodeClearance::label(const Doc::Entity* entity)
{
    const QString kind = Doc::EntityInfoRegistry::instance()->infoOfType(entity->entityType()).kindName();
    const QString k = kind.isEmpty() ? QStringLiteral("entity") : kind;
    if (!entity->name().isEmpty())
        return QStringLiteral("%1 \"%2\"").arg(k, entity->name());
    return QStringLiteral("%1 [%2]").arg(k).arg(entity->getID());
}

namespace {

//! The printing entities with their bounds; empty when codesOnly and the
//! document has no code (nothing to check then).
QList<Placed> placedEntities(Doc::Document* document, bool codesOnly)
{
    QList<Placed> placed;
    Doc::Storage* storage = document->storage();
    const QList<int> ids = PrintDocument::regionEntityIDs(document);
    if (codesOnly) {
        bool anyCode = false;
        for (int i = 0; i < ids.size() && !anyCode; ++i)
            anyCode = dynamic_cast<const Doc::BarcodeEntity*>(storage->queryEntity(ids.at(i)).data()) != nullptr;
        if (!anyCode)
            return placed;
    }
    for (int id : ids) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (entity)
            placed << Placed{entity, entity->regionRect(), outlineOf(*entity), markedLines(*entity), placed.size()};
    }
    return placed;
}

void checkCodes(const QList<Placed>& placed, double fieldMm, QList<ClearanceFinding>* out)
{
    for (const Placed& p : placed)
        if (const auto* code = dynamic_cast<const Doc::BarcodeEntity*>(p.entity.data()))
            checkCode(*code, placed, fieldMm, out);
}

} // namespace

QList<ClearanceFinding> CodeClearance::quietZones(Doc::Document* document, double fieldMm)
{
    QList<ClearanceFinding> out;
    if (document)
        checkCodes(placedEntities(document, true), fieldMm, &out);
    return out;
}

QList<ClearanceFinding> CodeClearance::check(Doc::Document* document, double fieldMm)
{
    QList<ClearanceFinding> out;
    if (!document)
        return out;
    QList<Placed> placed = placedEntities(document, false);
    checkCodes(placed, fieldMm, &out);
    // Pairs by a sweep along x: only entities whose bounds reach each other
    // are compared (a document of 100 k entities side by side stays linear).
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.bounds.left() < b.bounds.left(); });
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size() && placed.at(j).bounds.left() <= placed.at(i).bounds.right() + kToleranceMm; ++j) {
            const bool inOrder = placed.at(i).order < placed.at(j).order;
            const Placed& a = inOrder ? placed.at(i) : placed.at(j);
            const Placed& b = inOrder ? placed.at(j) : placed.at(i);
            // The boxes in the entities' own frames, so that turned ones overlap only where they do.
            QRectF both = a.bounds.intersects(b.bounds) || a.bounds.isEmpty() || b.bounds.isEmpty()
                ? a.outline.intersected(b.outline).boundingRect()
                : QRectF();
            if (related(*a.entity, *b.entity))
                continue;
            if (!a.lines.isEmpty() || !b.lines.isEmpty()) {
                // Lines overlap what they cross, not what they enclose.
                const Placed& lines = a.lines.isEmpty() ? b : a;
                const Placed& other = a.lines.isEmpty() ? a : b;
                if (both.isNull() && !(a.bounds.isEmpty() || b.bounds.isEmpty()))
                    continue;
                both = linesInside(lines.lines, QTransform(), other.outline.boundingRect());
                if (both.isNull() || (!other.lines.isEmpty() && linesInside(other.lines, QTransform(), lines.outline.boundingRect()).isNull()))
                    continue;
            } else if (both.width() <= kToleranceMm || both.height() <= kToleranceMm) {
                continue;
            }
            ClearanceFinding f;
            f.kind = ClearanceFinding::Overlap;
            f.entityID = a.entity->getID();
            f.otherID = b.entity->getID();
            f.depthMm = std::min(both.width(), both.height());
            f.text = QStringLiteral("%1 and %2 overlap over %3 x %4 mm at %5,%6")
                         .arg(label(a.entity.data()), label(b.entity.data()), mm(both.width()), mm(both.height()),
                              mm(both.center().x()), mm(both.center().y()));
            out << f;
        }
    return out;
}

QList<ClearanceFinding> CodeClearance::quietZoneFindings(const QList<ClearanceFinding>& findings)
{
    QList<ClearanceFinding> out;
    for (const ClearanceFinding& f : findings)
        if (f.kind != ClearanceFinding::Overlap)
            out << f;
    return out;
}

bool CodeClearance::refusesIntrusions(Doc::Document* document)
{
    const QSharedPointer<Doc::DocObject> docObject =
        document ? document->storage()->queryDocObjectDirect() : QSharedPointer<Doc::DocObject>();
    return docObject && docObject->quietZoneRefuses();
}

} // namespace Print
