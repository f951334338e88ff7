#pragma once

#include <QString>

namespace Doc {

class Document;

// A readable account of what a document holds and what would print:
// document settings, layers with their parameters, entities in print order
// with kind, layer, content text and region, and the document region.
class DocumentSummary
{
public:
    static QString describe(const Document& document);
};

} // namespace Doc
