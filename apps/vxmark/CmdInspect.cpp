// vxmark inspect DOC: what a document holds and what would print.

#include "CommandContext.h"
#include "CommandLineValues.h"
#include "RefusalReport.h"

#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentSummary.h"

#include <QDir>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

int cmdInspect(const QStringList& arguments);

namespace {
const char* kUsage = "Usage: vxmark [options] inspect DOC\n";
} // namespace

// Arguments after the command name. Fails when the document cannot be read
// (the message names the file, the place and the value) or when content
// lies beyond the board's field (each such entity named with its extent).
int cmdInspect(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (VxMark::CommandLineValues::wantsHelp(arguments)) {
        out << kUsage << "\nShows the document's settings, its layers, its entities in print order with what\n"
                         "prints and how each barcode is filled; warns about codes scanners may not read.\n\n"
                         "Options:\n  -h, --help  Show this help.\n";
        return VxMark::ExitOk;
    }
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1Char('-'))) {
        err << "vxmark inspect: " << (arguments.isEmpty() ? "missing DOC" : arguments.size() > 1 ? "one DOC expected"
                                                                         : "unknown option") << "\n" << kUsage;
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
    // Content beyond the field would be refused by every run: a failure.
    const QStringList beyond = VxMark::RefusalReport::beyondField(document.get());
    for (const QString& line : beyond)
        err << "vxmark inspect: " << QDir::toNativeSeparators(arguments.first()) << ": " << line << "\n";
    return beyond.isEmpty() ? VxMark::ExitOk : VxMark::ExitFailure;
}
