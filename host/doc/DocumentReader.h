#pragma once

#include "doc/DocExport.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Doc {

class Document;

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
};

} // namespace Doc
