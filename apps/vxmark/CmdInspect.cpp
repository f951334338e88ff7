// vxmark inspect DOC: what a document holds and what would print.

#include "CodeGrader.h"
#include "CommandContext.h"
#include "CommandLineValues.h"
#include "InspectCounters.h"
#include "MarkTimeEstimate.h"
#include "RefusalReport.h"

#include "doc/BarcodeEntity.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentSummary.h"
#include "doc/Layer.h"
#include "doc/Storage.h"
#include "doc/content/BarcodeGeometry.h"
#include "laser/LaserCalibratParams.h"
#include "laser/LaserConfig.h"
#include "print/document/CodeClearance.h"
#include "print/document/PrintDocument.h"

#include <QDir>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

// Reports on one document without marking it. The argument is checked first, then the document is
// read, and everything after works on that one loaded copy. The report goes to stdout: summary,
// counters, marking time and grade estimates. Warnings, content beyond the field and clearance
// findings follow on stderr. Once the document is read, only content beyond the field or a refused
// clearance finding makes the exit code a failure; a missing time or grade estimate does not.
int cmdInspect(const QStringList& arguments);

namespace {
const char* kUsage = "Usage: vxmark [options] inspect DOC\n";

//! The grade a printing code would get with its layer's spot, one line each.
void estimateGrades(QTextStream& out, Doc::Document* document)
{
    Doc::Storage* storage = document->storage();
    for (int id : Print::PrintDocument::printEntityIDs(document)) {
        const auto code = storage->queryEntity(id).dynamicCast<Doc::BarcodeEntity>();
        // The cast gives null for a printing entity that is not a barcode, so such entities get no
        // line.
        if (!code)
            continue;
        const QSharedPointer<Doc::Layer> layer = storage->queryLayer(code->layerID());
        // A code whose layer is not found counts as spot 0 and ends in the "not known" message
        // below.
        const double spot = layer ? layer->markParams().dotDiameter() : 0.0;
        // Converts by number, so the entity's symbology values must stay equal to those of the
        // geometry's enum.
        const auto type = static_cast<Doc::BarcodeGeometry::Type>(int(code->symbology()));
        const QString name = Print::CodeClearance::label(code.data());
        // The label is written before the outcome is known, so each path below has to finish the
        // line with its own newline.
        out << "  " << name << ": ";
        // Written as a negation so that a NaN spot is turned away along with zero and negative
        // ones.
        if (!(spot > 0.0)) {
            out << "no grade estimate: its layer's dotDiameter is 0 (the spot is not known)\n";
            continue;
        }
        Doc::BarcodeGeometry geometry;
        QString error;
        if (!geometry.encode(type, code->contentText(), code->moduleSize(), 0, code->barHeight(), &error)) {
            out << "no grade estimate: " << error << "\n";
            continue;
        }
        VxMark::GradedCode graded;
        graded.code.symbology = Doc::BarcodeGeometry::typeName(type);
        graded.code.text = code->contentText();
        graded.code.moduleMm = code->moduleSize();
        graded.modules = geometry.modules();
        // The height comes from the encoded geometry, not from the entity's barHeight() passed to
        // encode().
        graded.barHeightMm = geometry.rowHeightMm();
        const VxMark::CodeGrade grade = VxMark::CodeGrader::estimate(graded, geometry.polygons(), spot);
        if (!grade.graded) {
            out << "no grade estimate: " << grade.why << "\n";
            continue;
        }
        const VxMark::GradeParameter* low = grade.lowest();
        out << "grade estimate " << grade.letter() << " with a " << spot << " mm spot on " << code->moduleSize()
            << " mm modules";
        // Names the parameter that holds the grade down: a lowest value of 3.4 adds its name and
        // letter, 3.5 or more adds nothing.
        if (low && low->grade < 3.5)
            out << " (" << low->name << " " << VxMark::CodeGrade::letterOf(low->grade) << ")";
        out << "\n";
    }
}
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
                         "prints and how each barcode is filled; warns about codes scanners may not read.\n"
                         "Before marking: the marking time of one workpiece by the simulated board's motion model,\n"
                         "a grade estimate of each code from its module size and its layer's spot, and each\n"
                         "code's quiet zone checked against the other entities and the field edge (a warning,\n"
                         "or exit 1 when the document says \"quietZone\": \"refuse\"); overlaps are warned.\n\n"
                         "Options:\n  -h, --help  Show this help.\n";
        return VxMark::ExitOk;
    }
    // The size test comes first, so first() is not called on an empty list. A file name that
    // begins with a dash is taken for an option; "./-a.vxdoc" gets through.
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
    VxMark::describeCounters(*document, out);

    // Before marking: the time one workpiece takes, what its codes would grade.
    const double fieldMm = Laser::LaserConfig::instance()->laserCalibParams().region();
    out << "before marking:\n";
    // Borrows the document, which stays owned here. 1234 ms prints as "1.234 s"; a failed estimate
    // prints its reason and the report goes on.
    const VxMark::MarkTimeEstimate time = VxMark::MarkTimeEstimate::of(document.get(), fieldMm);
    if (time.ok)
        out << "  marking time per part (motion model): " << QString::number(time.ms / 1000.0, 'f', 3) << " s in "
            << time.pieces << (time.pieces == 1 ? " piece" : " pieces") << "\n";
    else
        out << "  marking time per part: not estimated: " << time.error << "\n";
    estimateGrades(out, document.get());
    // The two streams buffer separately; flushing here puts the report ahead of the warnings when
    // both go to one terminal.
    out.flush();
    for (const QString& warning : Doc::DocumentSummary::warnings(*document))
        err << "vxmark inspect: warning: " << warning << "\n";
    // Content beyond the field would be refused by every run: a failure.
    const QStringList beyond = VxMark::RefusalReport::beyondField(document.get());
    for (const QString& line : beyond)
        err << "vxmark inspect: " << QDir::toNativeSeparators(arguments.first()) << ": " << line << "\n";

    // Quiet zones and overlaps, as the run's admission checks them.
    const QList<Print::ClearanceFinding> findings = Print::CodeClearance::check(document.get(), fieldMm);
    const bool refuses = Print::CodeClearance::refusesIntrusions(document.get());
    // Content beyond the field already decides the exit code, but the clearance findings are still
    // listed so that one call shows all problems.
    bool refused = !beyond.isEmpty();
    for (const Print::ClearanceFinding& f : findings) {
        // An overlap stays a warning even when the document says "refuse": with one overlap and
        // nothing else, the command exits with ExitOk.
        const bool refusal = refuses && f.kind != Print::ClearanceFinding::Overlap;
        err << "vxmark inspect: " << (refusal ? "refused when marked (\"quietZone\": \"refuse\"): " : "warning: ")
            << f.text << "\n";
        // Once set it stays set, so a later plain warning cannot clear an earlier refusal.
        refused = refused || refusal;
    }
    return refused ? VxMark::ExitFailure : VxMark::ExitOk;
}
