// vxmark inspect DOC: what a document holds and what would print.

#include "CommandContext.h"

#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentSummary.h"

#include <QStringList>
#include <QTextStream>

#include <cstdio>

int cmdInspect(const QStringList& arguments);

// Arguments after the command name. Fails when the document cannot be read
// (the message names the file, the place and the value).
int cmdInspect(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1Char('-'))) {
        err << "usage: vxmark inspect DOC\n";
        return VxMark::ExitUsage;
    }
    QString error;
    const std::unique_ptr<Doc::Document> document = Doc::DocumentReader::read(arguments.first(), &error);
    if (!document) {
        err << "vxmark inspect: " << error << "\n";
        return VxMark::ExitFailure;
    }
    out << Doc::DocumentSummary::describe(*document);
    out.flush();
    for (const QString& warning : Doc::DocumentSummary::warnings(*document))
        err << "vxmark inspect: warning: " << warning << "\n";
    return VxMark::ExitOk;
}
