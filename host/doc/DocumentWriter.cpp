/*
 * Turns a document into indented JSON, as a tree, as bytes or as a file. The settings and layers
 * are built apart from the entities, which are chosen once so that a group's members appear inside
 * their group only. For text, the frame is written with an empty entities array, cut open at that
 * place, and filled with entity text made in steps and partly on threads. Each piece goes in file
 * order to a sink supplied by the caller, which can stop the work by returning false. The document
 * must not change while this runs.
 */
#include "doc/DocumentWriter.h"

#include "doc/BarcodeEntity.h"
#include "doc/DelayEntity.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/EntityInfoRegistry.h"
#include "doc/EntityType.h"
#include "doc/ImageEntity.h"
#include "doc/Layer.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/OutputEntity.h"
#include "doc/PathEntity.h"
#include "doc/ProgressJournal.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace Doc {

namespace {

// A point is a two-number array, [x, y], and the lists below nest it: a polygon is an array of
// points, and a set of polygons one level more.
QJsonArray pointJson(const QPointF& p) { return QJsonArray{p.x(), p.y()}; }

QJsonArray polygonJson(const QPolygonF& polygon)
{
    QJsonArray a;
    for (const QPointF& p : polygon)
        a.append(pointJson(p));
    return a;
}

QJsonArray polygonsJson(const QVector<QPolygonF>& polygons)
{
    QJsonArray a;
    for (const QPolygonF& p : polygons)
        a.append(polygonJson(p));
    return a;
}

// The type name comes first and decides which other keys follow; a segment carries only the keys
// of its own type.
QJsonObject segmentJson(const VariableSegment& s)
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), VariableSegment::typeName(s.type()));
    switch (s.type()) {
    case VariableSegment::Fixed:
        o.insert(QStringLiteral("text"), s.text());
        break;
    case VariableSegment::Serial:
        // JSON numbers are doubles, so the serial values are cast; whole numbers stay exact up to
        // 2^53.
        o.insert(QStringLiteral("start"), double(s.serialStart()));
        o.insert(QStringLiteral("step"), double(s.serialStep()));
        // An end is written only if one is set, so that a series without an end is not confused
        // with one ending at some number.
        if (s.hasSerialEnd())
            o.insert(QStringLiteral("end"), double(s.serialEnd()));
        o.insert(QStringLiteral("digits"), s.serialDigits());
        o.insert(QStringLiteral("resetAtEnd"), s.resetAtEnd());
        // The running value is saved beside the start, so the position in the series is part of
        // the file.
        o.insert(QStringLiteral("current"), double(s.serialCurrent()));
        if (!s.serialCounter().isEmpty())
            o.insert(QStringLiteral("counter"), s.serialCounter());
        break;
    case VariableSegment::DateTime:
        o.insert(QStringLiteral("format"), s.dateFormat());
        o.insert(QStringLiteral("dayOffset"), s.dayOffset());
        break;
    case VariableSegment::RandomCode:
        o.insert(QStringLiteral("length"), s.randomLength());
        o.insert(QStringLiteral("alphabet"), s.randomAlphabet());
        break;
    case VariableSegment::FileLine:
        o.insert(QStringLiteral("file"), s.filePath());
        o.insert(QStringLiteral("column"), s.fileColumn());
        o.insert(QStringLiteral("line"), s.fileLineIndex());
        break;
    case VariableSegment::Link:
        o.insert(QStringLiteral("entity"), s.linkEntity());
        // The whole text of the linked entity is the plain case and needs neither key. A length of
        // 0 is a real value and is written; only a negative one means no limit.
        if (s.linkFrom() != 0)
            o.insert(QStringLiteral("from"), s.linkFrom());
        if (s.linkLength() >= 0)
            o.insert(QStringLiteral("length"), s.linkLength());
        break;
    }
    return o;
}

QJsonArray segmentsJson(const VariableText& text)
{
    QJsonArray a;
    for (const VariableSegment& s : text.segments())
        a.append(segmentJson(s));
    return a;
}

QJsonObject markControlJson(const Core::MarkControlData& m)
{
    QJsonObject o;
    o.insert(QStringLiteral("closeMark"), m.closeMark());
    o.insert(QStringLiteral("outerMarkPort"), m.outerMarkPort());
    o.insert(QStringLiteral("sourceData"), m.isSourceData());
    return o;
}

QJsonObject historyJson(const Core::HistoryRecordData& h)
{
    QJsonObject o;
    o.insert(QStringLiteral("enable"), h.enable());
    o.insert(QStringLiteral("duplicateCheck"), h.duplicateCheck());
    o.insert(QStringLiteral("skipDuplicated"), h.skipDuplicated());
    o.insert(QStringLiteral("trySkipDuplicatedCount"), h.trySkipDuplicatedCount());
    o.insert(QStringLiteral("outputPath"), h.outputPath());
    return o;
}

} // namespace

// Writes the keys shared by all kinds first, then those of the entity's own kind. Groups call it
// again for their members. emitText runs it on several threads at once, so it must go on only
// reading the entity and keep no shared state that changes.
QJsonObject DocumentWriter::entityToJson(const Entity& e)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), EntityInfoRegistry::instance()->infoOfType(e.entityType()).kindName());
    o.insert(QStringLiteral("id"), e.getID());
    if (!e.name().isEmpty())
        o.insert(QStringLiteral("name"), e.name());
    // Without a layer (a group, or a member that takes its group's) the key is left out.
    if (e.layerID() != Core::Object::INVALID_ID)
        o.insert(QStringLiteral("layer"), e.layerID());
    if (e.isSelected())
        o.insert(QStringLiteral("selected"), true);

    const EntityData* data = e.entityData();
    // Compared with a default-built value: the object is written in full as soon as one field
    // differs, and otherwise left out.
    if (data->markControlData() != Core::MarkControlData())
        o.insert(QStringLiteral("markControl"), markControlJson(data->markControlData()));
    if (!data->fillMarkDatas().isEmpty()) {
        QJsonArray fills;
        // The order of the array is the order of the fills, and each one keeps its geometry and
        // its marking parameters together.
        for (const FillMarkData& f : data->fillMarkDatas()) {
            QJsonObject fo;
            fo.insert(QStringLiteral("fill"), f.fillData().toJson());
            fo.insert(QStringLiteral("params"), f.markParams().toJson());
            fills.append(fo);
        }
        o.insert(QStringLiteral("fills"), fills);
    }
    if (data->historyRecord() != Core::HistoryRecordData())
        o.insert(QStringLiteral("history"), historyJson(data->historyRecord()));
    if (data->printSync())
        o.insert(QStringLiteral("printSync"), true);
    if (data->separateFill())
        o.insert(QStringLiteral("separateFill"), true);
    if (data->outlineExcluded())
        o.insert(QStringLiteral("outlineExcluded"), true);
    const QTransform t = e.placement();
    // Six numbers of the affine transform, in the order m11, m12, m21, m22, dx, dy; a plain move
    // by 5 and 3 gives [1, 0, 0, 1, 5, 3]. Groups never get this key.
    if (!t.isIdentity() && e.entityType() != EntityType::ObjectGroup)
        o.insert(QStringLiteral("placement"), QJsonArray{t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()});

    switch (e.entityType()) {
    case EntityType::Path: {
        const auto& p = static_cast<const PathEntity&>(e);
        if (!p.polylines().isEmpty())
            o.insert(QStringLiteral("polylines"), polygonsJson(p.polylines()));
        if (!p.polygons().isEmpty()) {
            // Written without the repeated closing point, unless fewer than
            // the three points a polygon needs would remain.
            QVector<QPolygonF> open;
            // Taken by value, so removing a point leaves the entity as it is. A square held as
            // five points is written with four, while A, B, A has only three and stays whole.
            for (QPolygonF poly : p.polygons()) {
                if (poly.size() > 3 && poly.first() == poly.last())
                    poly.removeLast();
                open << poly;
            }
            o.insert(QStringLiteral("polygons"), polygonsJson(open));
        }
        if (!p.points().isEmpty())
            o.insert(QStringLiteral("points"), polygonJson(QPolygonF(p.points())));
        break;
    }
    case EntityType::Text: {
        const auto& t2 = static_cast<const TextEntity&>(e);
        o.insert(QStringLiteral("segments"), segmentsJson(t2.content()));
        o.insert(QStringLiteral("fontType"), t2.fontType() == TextEntity::HersheyFontType ? QStringLiteral("hershey")
                                                                                        : QStringLiteral("outline"));
        if (!t2.fontName().isEmpty())
            o.insert(QStringLiteral("font"), t2.fontName());
        o.insert(QStringLiteral("height"), t2.height());
        o.insert(QStringLiteral("spacing"), t2.spacing());
        o.insert(QStringLiteral("lineSpacing"), t2.lineSpacing());
        // Indexed by the alignment's number, so the order here must match the enum's, and a new
        // alignment needs an entry or the lookup runs past the end.
        static const char* aligns[] = {"left", "center", "right"};
        o.insert(QStringLiteral("align"), QLatin1String(aligns[t2.align()]));
        o.insert(QStringLiteral("rotation"), t2.rotation());
        o.insert(QStringLiteral("origin"), pointJson(t2.origin()));
        break;
    }
    case EntityType::Barcode: {
        const auto& b = static_cast<const BarcodeEntity&>(e);
        o.insert(QStringLiteral("segments"), segmentsJson(b.content()));
        // The symbology's number is the index into the name list, which therefore has to keep the
        // same order as the enum.
        o.insert(QStringLiteral("symbology"), BarcodeEntity::symbologyNames().at(b.symbology()));
        o.insert(QStringLiteral("moduleSize"), b.moduleSize());
        o.insert(QStringLiteral("quietZone"), b.quietZone());
        // Only these two symbologies get a bar height in the file; for others the key is absent
        // whatever the entity holds.
        if (b.symbology() == BarcodeEntity::Code128 || b.symbology() == BarcodeEntity::Ean13)
            o.insert(QStringLiteral("barHeight"), b.barHeight());
        o.insert(QStringLiteral("origin"), pointJson(b.origin()));
        if (b.outline())
            o.insert(QStringLiteral("outline"), true);
        if (b.isGs1())
            o.insert(QStringLiteral("gs1"), true);
        // The check digit setting has meaning only within GS1 content, so it is written only along
        // with gs1.
        if (b.isGs1() && b.gs1CheckDigitAuto())
            o.insert(QStringLiteral("gs1CheckDigit"), QStringLiteral("auto"));
        // Font, height and gap of the readable line are written only while that line is on.
        if (b.humanReadable()) {
            o.insert(QStringLiteral("humanReadable"), true);
            if (!b.humanReadableFont().isEmpty())
                o.insert(QStringLiteral("humanReadableFont"), b.humanReadableFont());
            o.insert(QStringLiteral("humanReadableHeight"), b.humanReadableHeight());
            o.insert(QStringLiteral("humanReadableGap"), b.humanReadableGap());
        }
        break;
    }
    case EntityType::Image: {
        const auto& im = static_cast<const ImageEntity&>(e);
        o.insert(QStringLiteral("file"), im.fileName());
        o.insert(QStringLiteral("width"), im.width());
        // The width is written in every case, but a height that is zero or negative counts as not
        // given.
        if (im.height() > 0)
            o.insert(QStringLiteral("height"), im.height());
        o.insert(QStringLiteral("resolution"), im.resolution());
        o.insert(QStringLiteral("mode"), im.isMono() ? QStringLiteral("mono") : QStringLiteral("gray"));
        o.insert(QStringLiteral("invert"), im.isInvert());
        o.insert(QStringLiteral("dotMode"), im.isDotMode());
        o.insert(QStringLiteral("dotTime"), im.dotTime());
        o.insert(QStringLiteral("bidirection"), im.isBidirection());
        o.insert(QStringLiteral("bidirectionOffset"), im.bidirectionOffset());
        o.insert(QStringLiteral("ignoreLowerGrayscale"), im.ignoreLowerGrayscale());
        o.insert(QStringLiteral("origin"), pointJson(im.origin()));
        break;
    }
    case EntityType::ObjectGroup: {
        const auto& g = static_cast<const ObjectGroupEntity&>(e);
        o.insert(QStringLiteral("splitPrint"), g.splitPrint());
        QJsonArray members;
        for (const QSharedPointer<Entity>& m : g.entities()) {
            // The member is written like a top-level entity, nested groups included; inserting the
            // id again replaces the one entityToJson put there.
            QJsonObject member = entityToJson(*m);
            member.insert(QStringLiteral("id"), g.ownMemberID(m.data())); // not the one of a split for printing
            members.append(member);
        }
        o.insert(QStringLiteral("members"), members);
        break;
    }
    case EntityType::Delay:
        o.insert(QStringLiteral("ms"), static_cast<const DelayEntity&>(e).delayMs());
        break;
    case EntityType::Output:
        // Raw bytes as hex, two digits for each: the bytes 01 and FF become 01ff.
        o.insert(QStringLiteral("record"), QString::fromLatin1(static_cast<const OutputEntity&>(e).record().toHex()));
        break;
    // Any other kind is saved with the shared keys alone.
    default:
        break;
    }
    return o;
}

QJsonObject DocumentWriter::toJson(const Document& document)
{
    QJsonObject root = toJsonWithoutEntities(document);
    // Entities in drawing order; the order in the file is the drawing order.
    QJsonArray entities;
    for (const QSharedPointer<Entity>& entity : savedEntities(document))
        entities.append(entityToJson(*entity));
    // Replaces the empty array that toJsonWithoutEntities left under the same key.
    root.insert(QStringLiteral("entities"), entities);
    return root;
}

// Everything but the entities, whose key is still present with an empty array. QJsonObject sorts
// its keys, so the order of the inserts here does not set the order in the file.
QJsonObject DocumentWriter::toJsonWithoutEntities(const Document& document)
{
    const Storage* storage = document.storage();
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("vxdoc"));
    root.insert(QStringLiteral("version"), FormatVersion);

    const QSharedPointer<DocObject> docObject = storage->queryDocObjectDirect();
    QJsonObject settings;
    settings.insert(QStringLiteral("printMode"), docObject->printModeData().toJson());
    settings.insert(QStringLiteral("printCount"), docObject->printCountData().toJson());
    // Written only when the document refuses; otherwise the key is absent.
    if (docObject->quietZoneRefuses())
        settings.insert(QStringLiteral("quietZone"), QStringLiteral("refuse"));
    root.insert(QStringLiteral("document"), settings);

    QJsonArray layers;
    for (int id : storage->queryInfiniteDrawLayers()) {
        const QSharedPointer<Layer> layer = storage->queryLayer(id);
        QJsonObject lo;
        lo.insert(QStringLiteral("id"), layer->getID());
        if (!layer->name().isEmpty())
            lo.insert(QStringLiteral("name"), layer->name());
        lo.insert(QStringLiteral("closeMark"), layer->closeMark());
        lo.insert(QStringLiteral("markParams"), layer->markParams().toJson());
        lo.insert(QStringLiteral("slowPower"), layer->slowPowerCtrlData().toJson());
        lo.insert(QStringLiteral("spiral"), layer->spiralMarkData().toJson());
        layers.append(lo);
    }
    root.insert(QStringLiteral("layers"), layers);
    // emitText searches the text for this empty array to find where the entities go. Without it,
    // the search fails and the whole tree is built at once.
    root.insert(QStringLiteral("entities"), QJsonArray());
    return root;
}

// The entities that belong at the top level of the file, in the storage's drawing order. The
// shared pointers in the result keep them alive while their text is made.
QVector<QSharedPointer<Entity>> DocumentWriter::savedEntities(const Document& document)
{
    const Storage* storage = document.storage();
    // Members placed into the storage for printing (also those of a group
    // inside a group) are saved inside their group only.
    QSet<const Entity*> members;
    // A std::function because the lambda has to call itself for groups within groups. Members are
    // known by address, not id, as a member can carry another id while split for printing.
    const std::function<void(const ObjectGroupEntity&)> collect = [&](const ObjectGroupEntity& group) {
        for (const QSharedPointer<Entity>& m : group.entities()) {
            members.insert(m.data());
            if (const auto inner = m.dynamicCast<ObjectGroupEntity>())
                collect(*inner);
        }
    };
    // All groups are searched before the list is built, so a member is left out even where it
    // stands ahead of its group.
    const QList<int> ids = storage->queryInfiniteDrawEntities();
    for (int id : ids)
        if (const auto group = storage->queryEntity(id).dynamicCast<ObjectGroupEntity>())
            collect(*group);
    // Contiguous: a list of shared pointers would be a block per entity.
    QVector<QSharedPointer<Entity>> list;
    list.reserve(ids.size());
    for (int id : ids) {
        const QSharedPointer<Entity> entity = storage->queryEntity(id);
        if (!members.contains(entity.data()))
            list << entity;
    }
    return list;
}

namespace {

//! The text of entities [from, to) as they stand in the file's entities
//! array: each indented to its depth (two levels, 8 spaces: the indented
//! form puts every line of a value at the value's depth, and a string never
//! holds a bare line break) and followed by its separator (`last` is the
//! index of the array's last entity).
QByteArray entitiesText(const QVector<QSharedPointer<Entity>>& entities, int from, int to, int last)
{
    QByteArray out;
    for (int i = from; i < to; ++i) {
        QByteArray text = QJsonDocument(DocumentWriter::entityToJson(*entities.at(i))).toJson(QJsonDocument::Indented);
        text.chop(1); // the line break after a whole document
        // Only the lines after the first follow a line break, so this indents those and the append
        // below indents the first.
        text.replace('\n', QByteArrayLiteral("\n        "));
        out.append("        ", 8);
        out.append(text);
        // The comma depends on the place in the whole array, not in this range: with ten entities,
        // a range ending at index 4 still closes with a comma, and only index 9 goes without.
        out.append(i < last ? ",\n" : "\n", i < last ? 2 : 1);
    }
    return out;
}

//! Entities written in one step; a step's entities are split among threads.
constexpr int kEntitiesPerStep = 4096;
//! Below this many entities a step is written on the caller's thread.
constexpr int kEntitiesPerThread = 512;

} // namespace

// Hands the text to the sink in file order, always on the caller's thread, and returns false as
// soon as the sink does. At most one step of entity text is held at a time, except when the whole
// tree is written instead.
bool DocumentWriter::emitText(const Document& document, const std::function<bool(const QByteArray&)>& sink)
{
    QByteArray head = QJsonDocument(toJsonWithoutEntities(document)).toJson(QJsonDocument::Indented);
    // Must match QJsonDocument's indented form of an empty array at the first level to the
    // character. The bare line breaks in it keep it from matching inside a string value.
    static const QByteArray emptyArray("\n    \"entities\": [\n    ]");
    const int at = head.indexOf(emptyArray);
    if (at < 0) // not the form this was written for: the whole tree instead
        return sink(QJsonDocument(toJson(document)).toJson(QJsonDocument::Indented));
    // The keys sorted after entities, such as format and layers, stand behind the array and have
    // to be kept for the end.
    const QByteArray tail = head.mid(at + emptyArray.size());
    // The 6 characters dropped are the line break, four spaces and the closing bracket, which the
    // last sink call puts back after the entities.
    head.truncate(at + emptyArray.size() - 6); // keep "\n    \"entities\": ["
    head.append('\n');
    if (!sink(head))
        return false;
    const QVector<QSharedPointer<Entity>> entities = savedEntities(document);
    const int last = entities.size() - 1;
    // hardware_concurrency may return 0 when the count is unknown; the outer max then leaves one
    // thread.
    const int threads = std::max(1, std::min(8, int(std::thread::hardware_concurrency())));
    for (int step = 0; step < entities.size(); step += kEntitiesPerStep) {
        const int end = std::min(int(entities.size()), step + kEntitiesPerStep);
        // Integer division gives each thread at least 512 entities: 1000 make one part and stay on
        // this thread, 1024 make two, and a full step of 4096 makes up to eight.
        const int parts = std::max(1, std::min(threads, (end - step) / kEntitiesPerThread));
        if (parts == 1) {
            if (!sink(entitiesText(entities, step, end, last)))
                return false;
            continue;
        }
        std::vector<QByteArray> texts(static_cast<size_t>(parts));
        std::vector<std::thread> workers;
        // Rounded up so that no entity is left over. For 2000 entities in three parts this is 667,
        // giving 667, 667 and 666, the last cut off by the min with end.
        const int per = (end - step + parts - 1) / parts;
        for (int k = 1; k < parts; ++k) {
            const int from = step + k * per;
            const int to = std::min(end, from + per);
            // k, from and to are copied because they change or end with each turn of the loop. The
            // rest is shared by reference, and each worker writes only its own slot of texts,
            // whose size was fixed beforehand.
            workers.emplace_back([&, k, from, to] { texts[size_t(k)] = entitiesText(entities, from, to, last); });
        }
        texts[0] = entitiesText(entities, step, std::min(end, step + per), last);
        // All workers must be joined before the sink is called: their texts are complete only
        // then, and a return past a running std::thread would end the program.
        for (std::thread& w : workers)
            w.join();
        for (const QByteArray& text : texts)
            if (!sink(text))
                return false;
    }
    // With no entities the loop does nothing, and head and this part together give the empty array
    // again.
    return sink(QByteArrayLiteral("    ]") + tail);
}

// The whole text in memory. The sink here never refuses, so the result of emitText needs no check.
QByteArray DocumentWriter::toData(const Document& document)
{
    QByteArray out;
    emitText(document, [&out](const QByteArray& part) {
        out.append(part);
        return true;
    });
    return out;
}

// Saves through QSaveFile, which replaces the target only on commit, so a failure at any earlier
// point leaves an existing file as it was. Both error and digest may be null.
bool DocumentWriter::write(const Document& document, const QString& path, QString* error, QByteArray* digest)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot write: %2").arg(path, file.errorString());
        return false;
    }
    // Written and hashed part by part: the text of a large document is never
    // held whole (a 100 k-path document is over 100 MB of indented text).
    ProgressJournal::Digest hash;
    const bool written = emitText(document, [&](const QByteArray& part) {
        // A short write counts as failure and ends emitText early. The hash takes a part only
        // after it was written, so the digest covers the bytes of the file.
        if (file.write(part) != part.size())
            return false;
        hash.add(part);
        return true;
    });
    // The commit is tried only if every part was written. The error text is read before
    // cancelWriting, while it still describes the failure.
    if (!written || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: cannot write: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    // Set on success only; after a failure the caller's digest keeps its old content.
    if (digest)
        *digest = hash.result();
    return true;
}

} // namespace Doc
