#pragma once
// vxmark inspect: the shared counters the document's serials draw from,
// with the value each gives next (from the history file or the server).
#include <QTextStream>

namespace Doc {
class Document;
}

namespace VxMark {

void describeCounters(const Doc::Document& document, QTextStream& out);

} // namespace VxMark
