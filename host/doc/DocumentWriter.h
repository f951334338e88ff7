#pragma once

#include "doc/DocExport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSharedPointer>
#include <QString>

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
    // failure. `data` (optional) gets the bytes written.
    static bool write(const Document& document, const QString& path, QString* error, QByteArray* data = nullptr);
    // The top-level entities of the file, in its order (members placed into
    // the storage for printing belong to their group).
    static QList<QSharedPointer<Entity>> savedEntities(const Document& document);

    static constexpr int FormatVersion = 1;

private:
    // toJson() with an empty entities array.
    static QJsonObject toJsonWithoutEntities(const Document& document);
};

} // namespace Doc
