#pragma once

#include "doc/DocExport.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Doc {

class Document;
struct JsonArrayScan;

// Reads the .vxdoc JSON format (docs/document-format.md). A bad file gives
// one message naming the file, the place in it (a JSON path such as
// entities[2].segments[0].step) and the value, and no document.
class VXDOC_EXPORT DocumentReader
{
public:
    static std::unique_ptr<Document> read(const QString& path, QString* error);
    // `fileName` names the data in messages; relative files resolve against baseDir.
    static std::unique_ptr<Document> readData(const QByteArray& data, const QString& fileName,
                                              const QString& baseDir, QString* error);

private:
    // With scan, the entities are parsed one at a time from the places it
    // found; *parsed false (no document) when a part is not JSON on its own.
    static std::unique_ptr<Document> readData(const QByteArray& data, const JsonArrayScan* scan,
                                              const QString& fileName, const QString& baseDir, QString* error,
                                              bool* parsed);
};

} // namespace Doc
