#pragma once

#include "doc/DocExport.h"

#include <QString>
#include <QStringList>

namespace Doc {

class Document;

// A readable account of what a document holds and what would print:
// document settings, layers with their parameters, entities in print order
// with kind, layer, content text and region, and the document region.
class VXDOC_EXPORT DocumentSummary
{
public:
    static QString describe(const Document& document);
    // What may keep a document from marking as meant, one line each: a
    // barcode marked hollow, or whose fill leaves gaps wider than a tenth
    // of a module with its layer's spot.
    static QStringList warnings(const Document& document);
};

} // namespace Doc
