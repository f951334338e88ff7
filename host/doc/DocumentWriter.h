#pragma once

#include "doc/DocExport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QVector>
#include <QSharedPointer>
#include <QString>

#include <functional>

namespace Doc {

class Document;
class Entity;

// Writes the .vxdoc JSON format; the only class besides DocumentReader
// that knows how the file looks.
class VXDOC_EXPORT DocumentWriter
{
public:
    static QJsonObject toJson(const Document& document);
    static QJsonObject entityToJson(const Entity& entity);
    static QByteArray toData(const Document& document);
    // Through a temporary file renamed at the end; false with `error` on
    // failure. `digest` (optional) gets ProgressJournal::digest() of the
    // bytes written.
    static bool write(const Document& document, const QString& path, QString* error, QByteArray* digest = nullptr);
    // The top-level entities of the file, in its order (members placed into
    // the storage for printing belong to their group).
    static QVector<QSharedPointer<Entity>> savedEntities(const Document& document);

    static constexpr int FormatVersion = 1;

private:
    // toJson() with an empty entities array.
    static QJsonObject toJsonWithoutEntities(const Document& document);
    // Hands the file's text to `sink` part by part, in order: the text of
    // toJson(), written an entity at a time (the tree of a whole large
    // document is several times its file), the entities of a large document
    // converted on several threads (an entity's text depends on the entity
    // alone and the parts are joined in the entities' order: the same bytes).
    // False when the sink refuses a part.
    static bool emitText(const Document& document, const std::function<bool(const QByteArray&)>& sink);
};

} // namespace Doc
