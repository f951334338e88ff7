#include "doc/DocumentReader.h"

#include "doc/ContentLinks.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/DocumentReadSupport.h"
#include "doc/DocumentWriter.h"
#include "doc/Entity.h"
#include "doc/EntityType.h"
#include "doc/EntityReaders.h"
#include "doc/JsonArrayScan.h"
#include "doc/Layer.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/ProgressJournal.h"
#include "doc/Storage.h"
#include "core/ConsoleSingleton.h"
#include "core/CoreFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace Doc {

using namespace ReadSupport;

std::unique_ptr<Document> DocumentReader::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot open: %2").arg(path, file.errorString());
        return nullptr;
    }
    QByteArray data = file.readAll();
    std::unique_ptr<Document> doc = readData(data, path, QFileInfo(path).absolutePath(), error);
    if (!doc)
        return doc;
    doc->setFilePath(QFileInfo(path).absoluteFilePath());
    doc->setFileDigest(ProgressJournal::digest(data));
    QString note;
    if (ProgressJournal::apply(*doc, data, &note))
        Core::ConsoleSingleton::instance()->warning("DocumentReader::read:: variable data continued from %s",
                                                    qPrintable(ProgressJournal::pathFor(doc->filePath())));
    else if (!note.isEmpty())
        Core::ConsoleSingleton::instance()->warning("DocumentReader::read:: %s", qPrintable(note));
    // The file's bytes and the reader's passing data are not needed any more.
    data = QByteArray();
    Core::releaseFreedMemory();
    // The journal may have moved the sources of links on.
    QString linkError;
    if (!ContentLinks::resolve(doc->storage(), nullptr, &linkError)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, linkError);
        return nullptr;
    }
    return doc;
}

namespace {

//! data's entities, parsed one at a time from their places in the text (or
//! taken from a tree of the whole text when `whole` is set).
class EntityElements
{
public:
    // Keeps a reference to the text and a pointer to the scan, so both must outlive this object;
    // the array is held as a value.
    EntityElements(const QByteArray& data, const JsonArrayScan* scan, const QJsonArray& whole)
        : m_data(data), m_scan(scan), m_whole(whole)
    {
    }
    int size() const { return m_scan ? m_scan->elements.size() : m_whole.size(); }
    //! False when the element is not JSON on its own.
    bool at(int i, QJsonValue* value)
    {
        if (!m_scan) {
            *value = m_whole.at(i);
            return true;
        }
        // In brackets: an element need not be an object.
        const QPair<int, int> place = m_scan->elements.at(i);
        m_buffer.clear();
        // A place is an offset and a length: (120, 45) copies 45 bytes from offset 120 and gives a
        // 47 byte text with its brackets.
        m_buffer.append('[');
        m_buffer.append(m_data.constData() + place.first, place.second);
        m_buffer.append(']');
        QJsonParseError parse;
        const QJsonDocument json = QJsonDocument::fromJson(m_buffer, &parse);
        // The size check catches what the brackets alone would let through: an empty place parses
        // as an array of 0 values, and a place spanning "1,2" as one of 2.
        if (parse.error != QJsonParseError::NoError || json.array().size() != 1)
            return false;
        *value = json.array().at(0);
        return true;
    }

private:
    const QByteArray& m_data;
    const JsonArrayScan* m_scan;
    QJsonArray m_whole;
    QByteArray m_buffer;
};

//! Counts the entities of `e` (members of groups at any depth) that print,
//! those that are delays apart.
void countPrinting(const Entity& e, const QSet<int>& openLayers, int* delays, int* others)
{
    if (e.markControlData().closeMark())
        return;
    if (auto* group = dynamic_cast<const ObjectGroupEntity*>(&e)) {
        for (const QSharedPointer<Entity>& m : group->entities())
            countPrinting(*m, openLayers, delays, others);
        return;
    }
    if (openLayers.contains(e.layerID()))
        ++*(e.entityType() == EntityType::Delay ? delays : others);
}

//! The place of a fault at `offset` of data, as line and column (from 1).
QString brokenJson(const QByteArray& data, int offset, const QString& reason)
{
    const QByteArray before = data.left(offset);
    const int line = before.count('\n') + 1;
    const int column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2: broken JSON: %3").arg(line).arg(column).arg(reason);
}

} // namespace

std::unique_ptr<Document> DocumentReader::readData(const QByteArray& data, const QString& fileName,
                                                   const QString& baseDir, QString* error)
{
    // The parser takes numbers JSON does not (`4.`, `.5`); they are refused
    // like `01` and `+1`, unless the parser finds a fault before them.
    const int loose = looseJsonNumberOffset(data);
    if (loose >= 0) {
        QJsonParseError parse;
        QJsonDocument::fromJson(data, &parse);
        const bool earlier = parse.error != QJsonParseError::NoError && parse.offset < loose;
        if (error)
            *error = fileName + QStringLiteral(": ")
                + (earlier ? brokenJson(data, parse.offset, parse.errorString())
                           : brokenJson(data, loose, QStringLiteral("illegal number")));
        return nullptr;
    }
    // The tree of a whole large document is several times its file and was
    // the peak of a run: the entities are parsed one at a time. A text the
    // scan does not follow, or an element that is not JSON, is read again
    // from the tree of the whole text, whose parser names the fault.
    JsonArrayScan scan;
    if (scan.scan(data, "entities")) {
        bool parsed = true;
        std::unique_ptr<Document> doc = readData(data, &scan, fileName, baseDir, error, &parsed);
        if (parsed)
            return doc;
    }
    return readData(data, nullptr, fileName, baseDir, error, nullptr);
}

std::unique_ptr<Document> DocumentReader::readData(const QByteArray& data, const JsonArrayScan* scan,
                                                   const QString& fileName, const QString& baseDir, QString* error,
                                                   bool* parsed)
{
    ReadContext ctx;
    ctx.baseDir = baseDir;
    auto fail = [&](const QString& message) {
        if (error)
            *error = fileName + QStringLiteral(": ") + message;
        return std::unique_ptr<Document>();
    };

    QJsonParseError parse;
    const QJsonDocument json = QJsonDocument::fromJson(scan ? scan->withoutElements(data) : data, &parse);
    if (parse.error != QJsonParseError::NoError && parsed) {
        *parsed = false;
        return nullptr;
    }
    if (parse.error != QJsonParseError::NoError) {
        return fail(brokenJson(data, parse.offset, parse.errorString()));
    }
    if (!json.isObject())
        return fail(QStringLiteral("(top): expected a JSON object"));

    JsonPlace root(json.object(), QString(), &ctx.error);
    QString format;
    int version = 0;
    root.readString(QStringLiteral("format"), format, false, true);
    if (root.ok() && format != QStringLiteral("vxdoc"))
        root.fail(QStringLiteral("format"), format, QStringLiteral("expected \"vxdoc\""));
    root.readInt(QStringLiteral("version"), version, 1, DocumentWriter::FormatVersion, true);

    auto doc = std::make_unique<Document>();
    Storage* storage = doc->storage();

    QJsonObject settings;
    if (root.readObject(QStringLiteral("document"), settings)) {
        JsonPlace s(settings, QStringLiteral("document"), &ctx.error);
        Laser::PrintModeParams mode;
        Laser::PrintCountParams count;
        readRecord(s, QStringLiteral("printMode"), mode);
        readRecord(s, QStringLiteral("printCount"), count);
        int quietZone = 0;
        s.readChoice(QStringLiteral("quietZone"), quietZone, {QStringLiteral("warn"), QStringLiteral("refuse")});
        if (s.ok() && count.total() > kMaxCount)
            s.failAt(QStringLiteral("document.printCount.total"), count.total(),
                     QStringLiteral("out of range 0..%1").arg(kMaxCount));
        if (s.ok() && count.finishedCount() > kMaxCount)
            s.failAt(QStringLiteral("document.printCount.finishedCount"), count.finishedCount(),
                     QStringLiteral("out of range 0..%1").arg(kMaxCount));
        if (s.finish()) {
            storage->queryDocObjectDirect()->setPrintModeData(mode);
            storage->queryDocObjectDirect()->setPrintCountData(count);
            storage->queryDocObjectDirect()->setQuietZoneRefuses(quietZone == 1);
        }
    }

    QJsonArray layers;
    QSet<int> openLayers;
    root.readArray(QStringLiteral("layers"), layers, true);
    for (int i = 0; root.ok() && i < layers.size(); ++i) {
        const QString lp = indexed(QStringLiteral("layers"), i);
        JsonPlace l(layers.at(i).toObject(), lp, &ctx.error);
        if (!layers.at(i).isObject()) {
            l.fail(QString(), layers.at(i), QStringLiteral("expected an object"));
            break;
        }
        auto layer = QSharedPointer<Layer>::create();
        int id = 0;
        QString name;
        bool close = false;
        Laser::MarkParams params;
        Laser::SlowPowerCtrlData slow;
        SpiralMark::SpiralMarkData spiral;
        if (l.readInt(QStringLiteral("id"), id, 1, kMaxID, true) && ctx.layerIDs.contains(id))
            l.fail(QStringLiteral("id"), id, QStringLiteral("identifier already used"));
        l.readString(QStringLiteral("name"), name, true);
        l.readBool(QStringLiteral("closeMark"), close);
        readRecord(l, QStringLiteral("markParams"), params);
        readRecord(l, QStringLiteral("slowPower"), slow);
        readRecord(l, QStringLiteral("spiral"), spiral);
        // Sizes are never negative; a wobble in use needs a size and an
        // advance (an advance of 0 would never end).
        const double minDiameter = spiral.enable() ? 0.001 : 0.0;
        if (l.ok() && !(spiral.diameter() >= minDiameter && spiral.diameter() <= 100.0))
            l.failAt(l.childPath(QStringLiteral("spiral")) + QStringLiteral(".diameter"), spiral.diameter(),
                     QStringLiteral("out of range %1..100 mm").arg(minDiameter));
        if (l.ok() && !(spiral.centreDist() >= minDiameter && spiral.centreDist() <= 100.0))
            l.failAt(l.childPath(QStringLiteral("spiral")) + QStringLiteral(".centreDist"), spiral.centreDist(),
                     QStringLiteral("out of range %1..100 mm").arg(minDiameter));
        if (!l.finish())
            break;
        ctx.layerIDs.insert(id);
        if (!close)
            openLayers.insert(id);
        layer->setID(id);
        layer->setName(name);
        layer->setCloseMark(close);
        layer->setMarkParams(params);
        layer->setSlowPowerCtrlData(slow);
        layer->setSpiralMarkData(spiral);
        storage->addLayer(layer);
    }

    QJsonArray whole;
    root.readArray(QStringLiteral("entities"), whole, true);
    EntityElements entities(data, scan, whole);
    QList<QSharedPointer<Entity>> read;
    for (int i = 0; root.ok() && i < entities.size(); ++i) {
        QJsonValue element;
        if (!entities.at(i, &element)) { // only with a scan, which comes with parsed
            *parsed = false;
            return nullptr;
        }
        QSharedPointer<Entity> e = readEntity(element, indexed(QStringLiteral("entities"), i), ctx, false);
        if (!e)
            break;
        read << e;
    }
    root.finish();
    if (!ctx.error.isEmpty())
        return fail(ctx.error);

    // Group members without a layer take the group's; groups take their
    // first member's layer when they have none; at every depth.
    for (const QSharedPointer<Entity>& e : read)
        settleGroupLayers(e);
    // Pauses alone would run as marks that mark nothing.
    int delays = 0, others = 0;
    for (const QSharedPointer<Entity>& e : read)
        countPrinting(*e, openLayers, &delays, &others);
    if (delays > 0 && others == 0) {
        root.failAtText(QStringLiteral("entities"), QStringLiteral("%1 delay%2").arg(delays).arg(delays == 1 ? "" : "s"),
                        QStringLiteral("nothing but delays would print, so a mark would mark nothing"));
        return fail(ctx.error);
    }
    int order = 0;
    for (const QSharedPointer<Entity>& e : read) {
        e->setDrawOrder(order++);
        storage->addEntity(e);
    }
    // Links name entities anywhere in the file: checked once all are read.
    const QList<Entity*> all = ContentLinks::storageEntities(storage);
    QString linkError;
    int linkEntity = -1;
    if (!ContentLinks::check(all, &linkError, &linkEntity) || !ContentLinks::resolve(all, nullptr, &linkError)) {
        for (int i = 0; i < read.size(); ++i) {
            if (read.at(i)->getID() == linkEntity)
                return fail(QStringLiteral("%1: %2").arg(indexed(QStringLiteral("entities"), i), linkError));
        }
        return fail(linkError);
    }
    storage->setModified(false);
    doc->setUpdated(false);
    return doc;
}

} // namespace Doc
