// vxmark inspect DOC: what a document holds and what would print.

#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentSummary.h"

#include <QStringList>
#include <QTextStream>

#include <cstdio>

// Arguments after the command name. 0: shown; 1: the document could not be
// read (the message names the file, the place and the value); 2: usage.
int cmdInspect(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1Char('-'))) {
        err << "usage: vxmark inspect DOC\n";
        return 2;
    }
    QString error;
    const std::unique_ptr<Doc::Document> document = Doc::DocumentReader::read(arguments.first(), &error);
    if (!document) {
        err << "vxmark inspect: " << error << "\n";
        return 1;
    }
    out << Doc::DocumentSummary::describe(*document);
    return 0;
}
