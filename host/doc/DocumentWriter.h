#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Doc {

class Document;
class Entity;

// Writes the .vxdoc JSON format; the only class besides DocumentReader
// that knows how the file looks.
class DocumentWriter
{
public:
    static QJsonObject toJson(const Document& document);
    static QJsonObject entityToJson(const Entity& entity);
    static QByteArray toData(const Document& document);
    // Through a temporary file renamed at the end; false with `error` on failure.
    static bool write(const Document& document, const QString& path, QString* error);

    static constexpr int FormatVersion = 1;
};

} // namespace Doc
