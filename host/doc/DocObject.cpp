/*
 * Answers update queries for the whole document by asking the drawable entities of the attached
 * storage. Without a storage nothing has ended and nothing needs updating.
 */
#include "doc/DocObject.h"

#include "doc/Entity.h"
#include "doc/Storage.h"

namespace Doc {

DocObject::DocObject() = default;
DocObject::~DocObject() = default;

bool DocObject::checkUpdateEnd(DataUpdateRecorder* recorder, int step)
{
    if (!m_storage)
        return false;
    bool ended = false;
    for (int id : m_storage->queryInfiniteDrawEntities()) {
        const QSharedPointer<Entity> entity = m_storage->queryEntity(id);
        // No early exit, so each ended entity can add its status to the recorder; hasUpdateData()
        // stops at the first hit instead.
        if (entity && entity->checkUpdateEnd(recorder, step))
            ended = true;
    }
    return ended;
}

bool DocObject::hasUpdateData()
{
    if (!m_storage)
        return false;
    for (int id : m_storage->queryInfiniteDrawEntities()) {
        const QSharedPointer<Entity> entity = m_storage->queryEntity(id);
        if (entity && entity->hasUpdateData())
            return true;
    }
    return false;
}

bool DocObject::updateData(DataUpdateRecorder*, int, bool*) { return true; }

} // namespace Doc
