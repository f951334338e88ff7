#include "doc/Document.h"

#include "core/CoreFunctions.h"

#include "doc/ContentLinks.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentWriter.h"
#include "doc/ProgressJournal.h"
#include "doc/Entity.h"
#include "doc/EntityType.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"

#include <QSet>

#include <functional>

namespace Doc {

Document::Document() : m_storage(std::make_unique<Storage>()) {}
Document::~Document() = default;

std::unique_ptr<Document> Document::open(const QString& path, QString* error)
{
    return DocumentReader::read(path, error);
}

bool Document::save(QString* error)
{
    if (m_filePath.isEmpty()) {
        if (error)
            *error = QStringLiteral("document has no file path");
        return false;
    }
    // A finished run has just freed its print copies; the writer's threads
    // would otherwise take fresh memory beside those freed pages.
    Core::releaseFreedMemory();
    QByteArray digest;
    if (!DocumentWriter::write(*this, m_filePath, error, &digest))
        return false;
    // The file now holds the variable data state; a journal beside it is stale.
    m_fileDigest = digest;
    ProgressJournal::remove(m_filePath);
    m_progressRestored = false;
    m_storage->setModified(false);
    m_updated = false;
    return true;
}

bool Document::saveAs(const QString& path, QString* error)
{
    const QString previous = m_filePath;
    // save() works on m_filePath, so the path is switched first and put back on failure.
    m_filePath = path;
    if (save(error))
        return true;
    m_filePath = previous;
    return false;
}

bool Document::doForNextUpdate(const QList<int>& ids, DataUpdateRecorder* recorder, int step, bool* flag)
{
    DataUpdateRecorder local;
    DataUpdateRecorder* rec = recorder ? recorder : &local;
    bool ok = true;
    bool changed = false;
    // A print run with several placements lists each entity once per
    // placement; the step already counts the placements, so each entity
    // advances once.
    QSet<int> done;
    // The whole storage is walked only when the run shows a link (also
    // inside a group that prints as one); one lookup per listed entity.
    QVector<Entity*> listed;
    listed.reserve(ids.size());
    bool links = false;
    std::function<bool(const Entity*)> showsLink = [&showsLink](const Entity* e) {
        if (e->hasLinkedContent())
            return true;
        if (e->entityType() != EntityType::ObjectGroup)
            return false;
        if (const auto* group = dynamic_cast<const ObjectGroupEntity*>(e))
            for (const QSharedPointer<Entity>& member : group->entities())
                if (member && showsLink(member.data()))
                    return true;
        return false;
    };
    for (int id : ids) {
        Entity* e = m_storage->queryEntity(id).data();
        listed.append(e);
        links = links || (e && showsLink(e));
    }
    const QList<Entity*> all = links ? ContentLinks::storageEntities(m_storage.get()) : QList<Entity*>();
    // The sources of links advance with the marks that show them, also
    // when they do not print themselves.
    const QList<int> order = links ? ContentLinks::withSources(all, ids) : ids;
    for (int i = 0; i < order.size(); ++i) {
        const int id = order.at(i);
        if (done.contains(id))
            continue;
        done.insert(id);
        Entity* e = !links ? listed.at(i) : m_storage->queryEntity(id).data();
        if (!e && links) {
            for (Entity* candidate : all)
                if (candidate->getID() == id) {
                    e = candidate;
                    break;
                }
        }
        if (!e || !e->hasUpdateData())
            continue;
        bool entityChanged = false;
        ok = e->updateData(rec, step, &entityChanged) && ok;
        changed = changed || entityChanged;
    }
    if (links && changed)
        ok = ContentLinks::resolve(all, rec) && ok;
    if (changed) {
        m_updated = true;
        m_storage->setModified(true);
    }
    if (flag)
        *flag = changed;
    return ok;
}

} // namespace Doc
