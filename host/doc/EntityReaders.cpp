/*
 * Turns the JSON of one entity, with the members of a group, into live entities and refuses bad
 * input with the place and reason in ctx.error. readEntity() picks a reader by the "kind" field,
 * lets it build the entity from the kind's own fields and then has readCommon() add identifier,
 * layer, data and placement. readGroup() calls readEntity() again for its members, so nesting has
 * no special path. The identifier sets in ReadContext are shared by all these calls, and its layer
 * identifiers must be filled in before the first entity is read. settleGroupLayers() is a separate
 * step for entities already read, giving layers to groups and members that named none.
 */
#include "doc/EntityReaders.h"

#include "doc/BarcodeEntity.h"
#include "doc/DelayEntity.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/EntityInfoRegistry.h"
#include "doc/EntityType.h"
#include "doc/FontCache.h"
#include "doc/ImageEntity.h"
#include "doc/Layer.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/OutputEntity.h"
#include "doc/PathEntity.h"
#include "doc/SegmentReaders.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"
#include "core/ConsoleSingleton.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace Doc {
namespace ReadSupport {

namespace {

// Sets the fields every kind has. Several reads go on after a bad value without checking it; the
// place.ok() at the end turns such a failure into false. The entity may be partly filled by then,
// so the caller has to drop it.
bool readCommon(JsonPlace& place, Entity& e, ReadContext& ctx, bool layerRequired)
{
    int id = Core::Object::INVALID_ID;
    if (place.readInt(QStringLiteral("id"), id, 1, kMaxID)) {
        // Entities and layers share one range of identifiers: with a layer 3, no entity may be 3.
        // A group's members are read before its own common fields, so an identifier used by both
        // is reported at the group.
        if (ctx.entityIDs.contains(id) || ctx.layerIDs.contains(id))
            return place.fail(QStringLiteral("id"), id, QStringLiteral("identifier already used"));
        ctx.entityIDs.insert(id);
        e.setID(id);
    }
    QString name;
    if (place.readString(QStringLiteral("name"), name, true))
        e.setName(name);
    int layer = Core::Object::INVALID_ID;
    if (place.readInt(QStringLiteral("layer"), layer, 1, kMaxID, layerRequired)) {
        if (!ctx.layerIDs.contains(layer))
            return place.fail(QStringLiteral("layer"), layer, QStringLiteral("no layer with this id"));
        e.setLayerID(layer);
    }
    bool selected = false;
    if (place.readBool(QStringLiteral("selected"), selected))
        e.setSelected(selected);

    // Starts from the defaults and replaces the entity's data as a whole further down, so a key
    // left out gives the default even if the kind's constructor had set something else.
    EntityData data;
    QJsonObject mc;
    if (place.readObject(QStringLiteral("markControl"), mc)) {
        JsonPlace m(mc, place.childPath(QStringLiteral("markControl")), &ctx.error);
        Core::MarkControlData control;
        // These starting values are written to `control` even when their keys are missing, so they
        // are the file format's defaults; the history block below takes its defaults from
        // HistoryRecordData instead.
        bool close = false, source = false;
        int port = -1;
        m.readBool(QStringLiteral("closeMark"), close);
        m.readInt(QStringLiteral("outerMarkPort"), port, -1, 255);
        m.readBool(QStringLiteral("sourceData"), source);
        if (!m.finish())
            return false;
        control.setCloseMark(close);
        control.setOuterMarkPort(port);
        control.setSourceData(source);
        data.setMarkControlData(control);
    }
    QJsonArray fills;
    if (place.readArray(QStringLiteral("fills"), fills)) {
        QList<FillMarkData> list;
        for (int i = 0; i < fills.size(); ++i) {
            const QString fp = indexed(place.childPath(QStringLiteral("fills")), i);
            // toObject() gives an empty object for a value of another type. The place is made
            // first all the same, so that the failure can name the element's index.
            JsonPlace f(fills.at(i).toObject(), fp, &ctx.error);
            if (!fills.at(i).isObject())
                return f.fail(QString(), fills.at(i), QStringLiteral("expected an object"));
            Fill::FillData fd;
            Laser::SubMarkParams sub;
            readRecord(f, QStringLiteral("fill"), fd);
            readRecord(f, QStringLiteral("params"), sub);
            if (!f.finish())
                return false;
            // The limits are checked once the whole record has been read, and each failure names
            // the single field inside "fill". edgeOffset may have either sign, so its absolute
            // value is compared.
            const QString at = f.childPath(QStringLiteral("fill"));
            if (fd.spacing() < kMinFillSpacing || fd.spacing() > 1000.0)
                return f.failAt(at + QStringLiteral(".spacing"), fd.spacing(),
                                QStringLiteral("out of range %1..1000 mm").arg(kMinFillSpacing));
            if (std::fabs(fd.edgeOffset()) > kMaxCoord)
                return f.failAt(at + QStringLiteral(".edgeOffset"), fd.edgeOffset(),
                                QStringLiteral("out of range -%1..%1 mm").arg(kMaxCoord));
            if (fd.loopType() < 0 || fd.loopType() > 3)
                return f.failAt(at + QStringLiteral(".loopType"), fd.loopType(), QStringLiteral("out of range 0..3"));
            if (fd.repeatCount() < 0 || fd.repeatCount() > 1000)
                return f.failAt(at + QStringLiteral(".repeatCount"), fd.repeatCount(), QStringLiteral("out of range 0..1000"));
            list << FillMarkData(fd, sub);
        }
        data.setFillMarkDatas(list);
    }
    QJsonObject ho;
    if (place.readObject(QStringLiteral("history"), ho)) {
        JsonPlace h(ho, place.childPath(QStringLiteral("history")), &ctx.error);
        Core::HistoryRecordData history;
        bool enable = history.enable(), dup = history.duplicateCheck(), skip = history.skipDuplicated();
        int tries = history.trySkipDuplicatedCount();
        QString out = history.outputPath();
        h.readBool(QStringLiteral("enable"), enable);
        h.readBool(QStringLiteral("duplicateCheck"), dup);
        h.readBool(QStringLiteral("skipDuplicated"), skip);
        h.readInt(QStringLiteral("trySkipDuplicatedCount"), tries, 0, 100000);
        h.readString(QStringLiteral("outputPath"), out, true);
        if (!h.finish())
            return false;
        history.setEnable(enable);
        history.setDuplicateCheck(dup);
        history.setSkipDuplicated(skip);
        history.setTrySkipDuplicatedCount(tries);
        history.setOutputPath(out);
        data.setHistoryRecord(history);
    }
    bool flag = false;
    if (place.readBool(QStringLiteral("printSync"), flag))
        data.setPrintSync(flag);
    flag = false;
    if (place.readBool(QStringLiteral("separateFill"), flag))
        data.setSeparateFill(flag);
    flag = false;
    if (place.readBool(QStringLiteral("outlineExcluded"), flag))
        data.setOutlineExcluded(flag);
    // One call for everything: each setter of Entity builds a new block, and data equal to the
    // default lets the entity go back to the block that default entities share.
    e.setEntityData(data);

    QJsonArray t;
    if (place.readArray(QStringLiteral("placement"), t)) {
        bool numbers = t.size() == 6;
        for (const QJsonValue& n : t)
            numbers = numbers && n.isDouble();
        if (!numbers)
            return place.fail(QStringLiteral("placement"), t, QStringLiteral("expected six numbers [m11, m12, m21, m22, dx, dy]"));
        for (int i = 0; i < 6; ++i) {
            // The first four numbers are factors, the last two offsets in mm, each with its own
            // limit. The order is that of QTransform's constructor: [2, 0, 0, 2, 10, 0] takes the
            // local point (1, 1) to (12, 2).
            const double limit = i < 4 ? kMaxPlacementFactor : kMaxCoord;
            if (std::fabs(t.at(i).toDouble()) > limit)
                return place.failAt(indexed(place.childPath(QStringLiteral("placement")), i), t.at(i),
                                    i < 4 ? QStringLiteral("out of range -%1..%1").arg(limit)
                                          : QStringLiteral("out of range -%1..%1 mm").arg(limit));
        }
        e.setPlacement(QTransform(t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble(), t.at(3).toDouble(),
                                  t.at(4).toDouble(), t.at(5).toDouble()));
    }
    return place.ok();
}

bool readOrigin(JsonPlace& place, QPointF& origin)
{
    // The caller's value is the default: without the key `origin` stays as it was passed in.
    double x = origin.x(), y = origin.y();
    if (place.readPoint(QStringLiteral("origin"), x, y)) {
        if (qAbs(x) > kMaxCoord || qAbs(y) > kMaxCoord)
            return place.fail(QStringLiteral("origin"), QJsonArray{x, y}, QStringLiteral("coordinate out of range"));
        origin = QPointF(x, y);
    }
    return place.ok();
}

QSharedPointer<Entity> readPath(JsonPlace& place, const QString&, ReadContext&)
{
    auto e = QSharedPointer<PathEntity>::create();
    QVector<QPolygonF> lines, polygons;
    readPolygons(place, QStringLiteral("polylines"), lines, 2);
    readPolygons(place, QStringLiteral("polygons"), polygons, 3);
    QJsonArray pts;
    QPolygonF points;
    if (place.readArray(QStringLiteral("points"), pts))
        readPointList(place, pts, place.childPath(QStringLiteral("points")), points, 0);
    // The lists are read into locals and handed over together, so a failure in one of them leaves
    // no half-filled path behind.
    if (!place.ok())
        return {};
    e->setPolylines(lines);
    e->setPolygons(polygons);
    e->setPoints(points);
    return e;
}

QSharedPointer<Entity> readText(JsonPlace& place, const QString&, ReadContext& ctx)
{
    auto e = QSharedPointer<TextEntity>::create();
    VariableText content;
    if (!readSegments(place, ctx, content))
        return {};
    int fontType = 0, align = 0;
    QString font;
    // Height and line spacing default to what a new TextEntity has, so those two defaults are kept
    // in one place, the entity class.
    double height = e->height(), spacing = 0, lineSpacing = e->lineSpacing(), rotation = 0;
    QPointF origin;
    // readChoice() yields the position in the list, which is cast to the enum below. The order of
    // the names here and for "align" must therefore match TextEntity's enums.
    place.readChoice(QStringLiteral("fontType"), fontType, {QStringLiteral("hershey"), QStringLiteral("outline")});
    place.readString(QStringLiteral("font"), font, true);
    place.readDouble(QStringLiteral("height"), height, 0.01, 1000.0);
    place.readDouble(QStringLiteral("spacing"), spacing, -1000.0, 1000.0);
    place.readDouble(QStringLiteral("lineSpacing"), lineSpacing, 0.0, 1000.0);
    place.readChoice(QStringLiteral("align"), align, {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")});
    place.readDouble(QStringLiteral("rotation"), rotation, -3600.0, 3600.0);
    readOrigin(place, origin);
    if (!place.ok())
        return {};
    // A relative outline font is looked for beside the document first: "fonts/a.ttf" with base
    // directory "/jobs" becomes "/jobs/fonts/a.ttf" if that file exists. Otherwise the name stays
    // as written and rebuild() decides about it.
    if (fontType == TextEntity::OutlineFontType && !font.isEmpty() && QFileInfo(font).isRelative())
        font = QFileInfo(QDir(ctx.baseDir), font).exists() ? QDir(ctx.baseDir).filePath(font) : font;
    e->setContent(content);
    e->setFontType(TextEntity::FontType(fontType));
    e->setFontName(font);
    e->setHeight(height);
    e->setSpacing(spacing);
    e->setLineSpacing(lineSpacing);
    e->setAlign(TextEntity::Align(align));
    e->setRotation(rotation);
    e->setOrigin(origin);
    QString why;
    // Runs after all the setters, since it works from the values they store. A failure here is
    // reported as one of the font, with "(default)" standing for an empty name.
    if (!e->rebuild(&why)) {
        place.fail(QStringLiteral("font"), font.isEmpty() ? QJsonValue(QStringLiteral("(default)")) : QJsonValue(font), why);
        return {};
    }
    return e;
}

// GS1 and the human-readable line; each only where the symbology has it.
bool readBarcodeOptions(JsonPlace& place, int symbology, BarcodeEntity& e)
{
    bool gs1 = false, humanReadable = false;
    int checkDigit = 0;
    QString font;
    double height = e.humanReadableHeight(), gap = e.humanReadableGap();
    place.readBool(QStringLiteral("gs1"), gs1);
    place.readChoice(QStringLiteral("gs1CheckDigit"), checkDigit, {QStringLiteral("check"), QStringLiteral("auto")});
    place.readBool(QStringLiteral("humanReadable"), humanReadable);
    place.readString(QStringLiteral("humanReadableFont"), font, false);
    place.readDouble(QStringLiteral("humanReadableHeight"), height, 0.1, 100.0);
    place.readDouble(QStringLiteral("humanReadableGap"), gap, 0.0, 100.0);
    // Also stops on failures from readBarcode(), which leaves its own fields unchecked until this
    // call. It has to come before the name lookup, which uses `symbology` as an index.
    if (!place.ok())
        return false;
    const QString name = BarcodeEntity::symbologyNames().at(symbology);
    if (gs1 && symbology == BarcodeEntity::Ean13)
        return place.fail(QStringLiteral("gs1"), true,
                          QStringLiteral("GS1 element strings go into datamatrix, qr or code128, not %1").arg(name));
    // Asks whether the key is present, because the value can't tell: a missing key and "check"
    // both leave checkDigit at 0.
    if (!gs1 && place.has(QStringLiteral("gs1CheckDigit")))
        return place.fail(QStringLiteral("gs1CheckDigit"), checkDigit ? QStringLiteral("auto") : QStringLiteral("check"),
                          QStringLiteral("applies to GS1 element strings only (\"gs1\": true)"));
    if (humanReadable && symbology != BarcodeEntity::Code128 && symbology != BarcodeEntity::Ean13)
        return place.fail(QStringLiteral("humanReadable"), true,
                          QStringLiteral("a human-readable line goes under the bars of 1-D codes (code128, ean13), not %1")
                              .arg(name));
    // The font is looked up now so that a bad name is reported under its own key and not as a
    // failed layout. The mutex is held for this block alone and released before readBarcode()
    // calls rebuild().
    if (humanReadable) {
        QMutexLocker lock(FontCache::mutex());
        QString why;
        if (!FontCache::hershey(font, &why))
            return place.fail(QStringLiteral("humanReadableFont"), font.isEmpty() ? QStringLiteral("(default)") : font, why);
    }
    // Nothing is stored before this point, so a refusal leaves the entity's options untouched.
    e.setGs1(gs1);
    e.setGs1CheckDigitAuto(checkDigit == 1);
    e.setHumanReadable(humanReadable);
    e.setHumanReadableFont(font);
    e.setHumanReadableHeight(height);
    e.setHumanReadableGap(gap);
    return true;
}

QSharedPointer<Entity> readBarcode(JsonPlace& place, const QString&, ReadContext& ctx)
{
    auto e = QSharedPointer<BarcodeEntity>::create();
    VariableText content;
    if (!readSegments(place, ctx, content))
        return {};
    int symbology = 0, quiet = e->quietZone();
    double module = e->moduleSize(), barHeight = e->barHeight();
    QPointF origin;
    // The names come from BarcodeEntity itself, and the position in that list is the enum value
    // used in the cast below and in the checks of readBarcodeOptions().
    place.readChoice(QStringLiteral("symbology"), symbology, BarcodeEntity::symbologyNames(), true);
    place.readDouble(QStringLiteral("moduleSize"), module, 0.01, 100.0);
    place.readInt(QStringLiteral("quietZone"), quiet, 0, 100);
    place.readDouble(QStringLiteral("barHeight"), barHeight, 0.1, 1000.0);
    bool outline = false;
    place.readBool(QStringLiteral("outline"), outline);
    readOrigin(place, origin);
    if (!readBarcodeOptions(place, symbology, *e))
        return {};
    e->setOutline(outline);
    e->setContent(content);
    e->setSymbology(BarcodeEntity::Symbology(symbology));
    e->setModuleSize(module);
    e->setQuietZone(quiet);
    e->setBarHeight(barHeight);
    e->setOrigin(origin);
    QString why;
    // A code with a link is laid out once its links are resolved.
    if (!e->rebuild(&why) && !content.hasLink()) {
        // Layout depends on the content, so the failure is put on "segments" and shows the
        // resulting text, not the raw JSON.
        place.fail(QStringLiteral("segments"), e->contentText(), why);
        return {};
    }
    return e;
}

QSharedPointer<Entity> readImage(JsonPlace& place, const QString&, ReadContext& ctx)
{
    auto e = QSharedPointer<ImageEntity>::create();
    QString file;
    double width = e->width(), height = 0, resolution = e->resolution(), dotTime = e->dotTime(), offset = 0;
    int mode = 0, ignore = 0;
    bool invert = false, dot = false, bidi = false;
    QPointF origin;
    place.readString(QStringLiteral("file"), file, false, true);
    place.readDouble(QStringLiteral("width"), width, 0.01, 10000.0, true);
    place.readDouble(QStringLiteral("height"), height, 0.0, 10000.0);
    place.readDouble(QStringLiteral("resolution"), resolution, 0.1, 100.0);
    place.readChoice(QStringLiteral("mode"), mode, {QStringLiteral("gray"), QStringLiteral("mono")});
    place.readBool(QStringLiteral("invert"), invert);
    place.readBool(QStringLiteral("dotMode"), dot);
    place.readDouble(QStringLiteral("dotTime"), dotTime, 0.0, 1000.0);
    place.readBool(QStringLiteral("bidirection"), bidi);
    place.readDouble(QStringLiteral("bidirectionOffset"), offset, -100.0, 100.0);
    place.readInt(QStringLiteral("ignoreLowerGrayscale"), ignore, 0, 255);
    readOrigin(place, origin);
    if (!place.ok())
        return {};
    // The file name is kept as written and the base directory passed separately, unlike the font
    // in readText(), which may be replaced by the joined path.
    e->setFileName(file);
    e->setBaseDir(ctx.baseDir);
    e->setWidth(width);
    e->setHeight(height);
    e->setResolution(resolution);
    e->setMono(mode == 1);
    e->setInvert(invert);
    e->setDotMode(dot);
    e->setDotTime(dotTime);
    e->setBidirection(bidi);
    e->setBidirectionOffset(offset);
    e->setIgnoreLowerGrayscale(ignore);
    e->setOrigin(origin);
    QString why;
    if (!e->rebuild(&why)) {
        place.fail(QStringLiteral("file"), file, why);
        return {};
    }
    // An image of only blank pixels would print nothing at all.
    if (!e->marksAnyPixel()) {
        // The message blames the threshold if one is set, otherwise the file. Darkness is counted
        // as 255 minus grey: a pixel of grey 200 has 55 and is not darker than a threshold of 60.
        if (ignore > 0)
            place.fail(QStringLiteral("ignoreLowerGrayscale"), ignore,
                       mode == 1 ? QStringLiteral("leaves every dot of the mono image blank (a dot is 1); nothing would be marked")
                                 : QStringLiteral("no pixel of %1 is darker (255 - grey) than this; nothing would be marked")
                                       .arg(file));
        else
            place.fail(QStringLiteral("file"), file, QStringLiteral("the image has no dark pixel; nothing would be marked"));
        return {};
    }
    return e;
}

QSharedPointer<Entity> readGroup(JsonPlace& place, const QString& path, ReadContext& ctx)
{
    auto e = QSharedPointer<ObjectGroupEntity>::create();
    bool split = true;
    place.readBool(QStringLiteral("splitPrint"), split);
    QJsonArray members;
    place.readArray(QStringLiteral("members"), members, true);
    if (!place.ok())
        return {};
    e->setSplitPrint(split);
    QList<QSharedPointer<Entity>> list;
    for (int i = 0; i < members.size(); ++i) {
        // The last argument marks a member, which may leave out its layer. One bad member makes
        // the whole group fail, with the member's own error kept in ctx.
        QSharedPointer<Entity> m = readEntity(members.at(i), indexed(path + QStringLiteral(".members"), i), ctx, true);
        if (!m)
            return {};
        list << m;
    }
    e->setEntities(list);
    return e;
}

QSharedPointer<Entity> readDelay(JsonPlace& place, const QString&, ReadContext&)
{
    auto e = QSharedPointer<DelayEntity>::create();
    int ms = 0;
    // The pause is required and may be at most 3600000 ms, which is one hour.
    if (!place.readInt(QStringLiteral("ms"), ms, 0, 3600000, true))
        return {};
    e->setDelayMs(ms);
    return e;
}

QSharedPointer<Entity> readOutput(JsonPlace& place, const QString&, ReadContext&)
{
    auto e = QSharedPointer<OutputEntity>::create();
    QString hex;
    if (!place.readString(QStringLiteral("record"), hex, false, true))
        return {};
    // fromHex() skips characters that are not hex digits, so the bytes alone would hide a typing
    // error. The text's length, two digits a byte, and its characters are checked as well before
    // the record is accepted.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    bool hexOnly = hex.size() == 2 * OutputEntity::RecordSize;
    for (QChar c : hex)
        hexOnly = hexOnly && (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c));
    if (!hexOnly || !e->setRecord(bytes)) {
        place.fail(QStringLiteral("record"), hex, QStringLiteral("expected %1 bytes as %2 hex digits")
                                                      .arg(OutputEntity::RecordSize).arg(2 * OutputEntity::RecordSize));
        return {};
    }
    return e;
}

using KindReader = QSharedPointer<Entity> (*)(JsonPlace&, const QString&, ReadContext&);

// The reader of the fields an entity kind adds to the common ones.
KindReader kindReader(int type)
{
    // A kind needs a case here besides its entry in the registry: with no reader, readEntity()
    // returns null.
    switch (type) {
    case EntityType::Path: return readPath;
    case EntityType::Text: return readText;
    case EntityType::Barcode: return readBarcode;
    case EntityType::Image: return readImage;
    case EntityType::ObjectGroup: return readGroup;
    case EntityType::Delay: return readDelay;
    case EntityType::Output: return readOutput;
    default: return nullptr;
    }
}

//! The layer of a group without one: its first member's, looked for in depth.
int firstMemberLayer(const ObjectGroupEntity& group)
{
    // The loop returns in its first pass, so later members don't count. With an inner group
    // without a layer whose first member is on layer 4, followed by a path on layer 2, the result
    // is 4. An empty group gives INVALID_ID.
    for (const QSharedPointer<Entity>& m : group.entities()) {
        if (m->layerID() != Core::Object::INVALID_ID)
            return m->layerID();
        if (auto inner = m.dynamicCast<ObjectGroupEntity>())
            return firstMemberLayer(*inner);
        return Core::Object::INVALID_ID;
    }
    return Core::Object::INVALID_ID;
}

//! False when a member placement of `group` (at any depth) leaves the
//! limits of a placement; `member` gets its place below `path`.
bool memberPlacementsInRange(const ObjectGroupEntity& group, const QString& path, QString* member)
{
    for (int i = 0; i < group.entities().size(); ++i) {
        const QSharedPointer<Entity>& m = group.entities().at(i);
        const QString at = indexed(path + QStringLiteral(".members"), i);
        // An inner group is judged by its members: readEntity() folded its own placement into them
        // when it was read.
        if (auto inner = m.dynamicCast<ObjectGroupEntity>()) {
            if (!memberPlacementsInRange(*inner, at, member))
                return false;
            continue;
        }
        const QTransform t = m->placement();
        const double factors[] = {t.m11(), t.m12(), t.m21(), t.m22()};
        bool ok = std::fabs(t.dx()) <= kMaxCoord && std::fabs(t.dy()) <= kMaxCoord;
        for (double f : factors)
            ok = ok && std::fabs(f) <= kMaxPlacementFactor;
        if (!ok) {
            *member = at;
            return false;
        }
    }
    return true;
}

} // namespace

// Returns null on failure. The order matters: the kind selects the reader, the reader creates the
// entity that readCommon() fills, and finish() comes after both have taken their fields from the
// same place.
QSharedPointer<Entity> readEntity(const QJsonValue& v, const QString& path, ReadContext& ctx, bool member)
{
    JsonPlace place(v.toObject(), path, &ctx.error);
    if (!v.isObject()) {
        place.fail(QString(), v, QStringLiteral("expected an object"));
        return {};
    }
    QString kind;
    if (!place.readString(QStringLiteral("kind"), kind, false, true))
        return {};
    const EntityInfo info = EntityInfoRegistry::instance()->infoOfKind(kind);
    if (info.type() == EntityType::Invalid) {
        // The list in the message is taken from the registry, so it follows the known kinds by
        // itself.
        QStringList kinds;
        for (int i = 0; i < EntityInfoRegistry::instance()->count(); ++i)
            kinds << EntityInfoRegistry::instance()->infoAt(i).kindName();
        place.fail(QStringLiteral("kind"), kind, QStringLiteral("unknown entity kind; expected one of: %1").arg(kinds.join(QStringLiteral(", "))));
        return {};
    }
    const KindReader reader = kindReader(info.type());
    QSharedPointer<Entity> e = reader ? reader(place, path, ctx) : QSharedPointer<Entity>();
    // The error text is tested too, since a reader may hand back an entity although something was
    // recorded on the way.
    if (!e || !ctx.error.isEmpty())
        return {};
    // Groups need no layer (their members have one); members may inherit it.
    const bool layerRequired = info.type() != EntityType::ObjectGroup && !member;
    if (!readCommon(place, *e, ctx, layerRequired) || !place.finish())
        return {};
    // A group's placement moves its members: it is folded into theirs, where
    // the geometry, the print copies and a save all take it.
    auto group = e.dynamicCast<ObjectGroupEntity>();
    if (group && !group->placement().isIdentity()) {
        // A copy is kept for the message, as the group's placement is reset. Without the reset a
        // save would hold the shift twice: a member at (5, 0) in a group moved by (10, 0) is now
        // at (15, 0), and reading it again would give (25, 0).
        const QTransform t = group->placement();
        group->placeMembers(t);
        group->setPlacement(QTransform());
        QString outOfRange;
        // Each placement passed its limits in readCommon(), but their product may not: a factor of
        // 100 in a group that scales by 100 becomes 10000.
        if (!memberPlacementsInRange(*group, path, &outOfRange)) {
            place.fail(QStringLiteral("placement"), QJsonArray{t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()},
                       QStringLiteral("places member %1 out of range (factors -%2..%2, offsets -%3..%3 mm)")
                           .arg(outOfRange)
                           .arg(kMaxPlacementFactor)
                           .arg(kMaxCoord));
            return {};
        }
    }
    return e;
}

// Works from the outside in and leaves entities that are not groups alone. A layer that is already
// set is kept.
void settleGroupLayers(const QSharedPointer<Entity>& e)
{
    auto group = e.dynamicCast<ObjectGroupEntity>();
    if (!group)
        return;
    if (group->layerID() == Core::Object::INVALID_ID)
        group->setLayerID(firstMemberLayer(*group));
    // A member gets its layer before the recursion, so an inner group without one takes the outer
    // group's and its own first member is not asked. With members on layer 2 and on none, a group
    // without a layer gets 2, and then so does the second member.
    for (const QSharedPointer<Entity>& m : group->entities()) {
        if (m->layerID() == Core::Object::INVALID_ID)
            m->setLayerID(group->layerID());
        settleGroupLayers(m);
    }
}

} // namespace ReadSupport
} // namespace Doc
