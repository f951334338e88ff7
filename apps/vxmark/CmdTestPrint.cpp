// vxmark test-print: one test mark outside a print run, of a whole document
// or of a single path given in mm. Prints what was sent and whether the board
// marked it; exit 1 when the board refused or nothing could be sent.
#include "CommandLineValues.h"
#include "MarkCommands.h"
#include "PrintStack.h"

#include "core/PathVariant.h"
#include "laser/LaserConfig.h"
#include "laser/MarkParams.h"
#include "laser/sim/SimBoard.h"
#include "print/terminal/FlatPieceEncoder.h"
#include "print/terminal/PrintTerminal.h"

#include <QCommandLineParser>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {

using namespace VxMark;

const char* kUsage = "Usage: vxmark [options] test-print DOC [--time-factor F] [--verbose]\n"
                     "       vxmark [options] test-print --path \"x,y x,y ...\" [--speed MM_S] [--power PCT]\n"
                     "                                   [--time-factor F] [--verbose]\n";

//! "x,y x,y ..." in mm into a polyline; false with the reason in *error.
bool parsePath(const QString& text, QPolygonF* points, QString* error)
{
    // Runs of whitespace separate the points, so none may follow a comma: "0, 5" splits into "0,"
    // and "5", and the first item is refused because its y is empty.
    const QStringList items = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int i = 0; i < items.size(); ++i) {
        const QStringList xy = items[i].split(QLatin1Char(','));
        bool okX = false;
        bool okY = false;
        const double x = xy.size() == 2 ? xy[0].toDouble(&okX) : 0.0;
        const double y = xy.size() == 2 ? xy[1].toDouble(&okY) : 0.0;
        if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) {
            *error = QStringLiteral("--path: point %1 '%2' is not x,y in mm").arg(i + 1).arg(items[i]);
            return false;
        }
        points->append(QPointF(x, y));
    }
    // An empty or blank --path value also ends here, since it yields no items at all.
    if (points->size() < 2) {
        *error = QStringLiteral("--path wants at least two points \"x,y x,y ...\" in mm");
        return false;
    }
    // The field is a square centred on 0,0, so half its side is the limit on both axes: a region
    // of 100 mm allows -50 to 50, both ends included. Checking the corner points is enough, as a
    // straight line between two points of a square stays within it.
    const double half = Laser::LaserConfig::instance()->laserCalibParams().region() / 2.0;
    for (int i = 0; i < points->size(); ++i) {
        const QPointF p = points->at(i);
        if (std::fabs(p.x()) > half || std::fabs(p.y()) > half) {
            *error = QStringLiteral("--path: point %1 (%2, %3) lies outside the field (-%4 .. %4 mm)")
                         .arg(i + 1).arg(p.x()).arg(p.y()).arg(half);
            return false;
        }
    }
    return true;
}

//! What the simulated board did with the test mark.
void reportBoard(QTextStream& out, Laser::Sim::SimBoard* board)
{
    // Without a simulated board there are no figures to give, and the report is left out
    // altogether.
    if (!board)
        return;
    // Wait first, read second: figures read while the board is still working could miss pieces it
    // has yet to process.
    board->waitIdle();
    const Laser::Sim::SimBoardStatistics s = board->statistics();
    out << "board: " << s.documents << (s.documents == 1 ? " document" : " documents") << " marked, pieces accepted "
        << s.piecesAccepted << ", refused " << s.piecesRefused << ", records " << s.records
        << ", marking " << (board->state().marking ? "on" : "off") << "\n";
}

} // namespace

int cmdTestPrint(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption pathOption(QStringLiteral("path"),
                                        QStringLiteral("Mark this polyline instead of a document: points x,y in mm, "
                                                       "separated by spaces, inside the field (centred on 0,0)."),
                                        QStringLiteral("POINTS"));
    const QCommandLineOption speedOption(QStringLiteral("speed"), QStringLiteral("Marking speed of the path in mm/s "
                                                                                 "(default 1000)."),
                                         QStringLiteral("MM_S"));
    const QCommandLineOption powerOption(QStringLiteral("power"), QStringLiteral("Laser power of the path in % "
                                                                                 "(default 50)."),
                                         QStringLiteral("PCT"));
    const QCommandLineOption timeFactorOption(QStringLiteral("time-factor"),
                                              QStringLiteral("Simulated board time scale: 0 instant, 1 real time."),
                                              QStringLiteral("F"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Show the log lines of the print module."));
    parser.addOptions({helpOption, pathOption, speedOption, powerOption, timeFactorOption, verboseOption});
    parser.addPositionalArgument(QStringLiteral("DOC"), QStringLiteral("The .vxdoc document to mark once."));

    if (!parser.parse(QStringList{QStringLiteral("vxmark test-print")} + arguments)) {
        err << "vxmark test-print: " << parser.errorText() << "\n" << kUsage;
        return ExitUsage;
    }
    if (parser.isSet(helpOption)) {
        out << kUsage << parser.helpText().section(QLatin1Char('\n'), 1);
        return ExitOk;
    }
    const bool pathMode = parser.isSet(pathOption);
    const QStringList positional = parser.positionalArguments();
    // With --path no positional argument is allowed; without it exactly one is needed. The message
    // below tells apart both given, none given and too many given.
    if (pathMode ? !positional.isEmpty() : positional.size() != 1) {
        err << "vxmark test-print: "
            << (pathMode ? "give either DOC or --path, not both"
                         : positional.isEmpty() ? "missing DOC (or --path)" : "more than one DOC")
            << "\n" << kUsage;
        return ExitUsage;
    }
    // Refused rather than ignored, so nobody believes a document was marked with the speed or
    // power they typed.
    if (!pathMode && (parser.isSet(speedOption) || parser.isSet(powerOption))) {
        err << "vxmark test-print: --speed and --power apply to --path only (a document marks with its layers)\n";
        return ExitUsage;
    }
    // The defaults seed speed and power. number() leaves them alone when an option is absent, so
    // writing both back into params below keeps the default for whatever wasn't given.
    Laser::MarkParams params = Print::FlatPieceEncoder::defaultPathParams();
    double speed = params.markingSpeed();
    double power = params.power();
    QPolygonF points;
    QString error;
    // Evaluated left to right up to the first failure. The path comes last and is parsed only in
    // path mode, so points stays empty for a document.
    if (!CommandLineValues::number(parser, speedOption, 0.001, 100000.0, &speed, &error)
        || !CommandLineValues::number(parser, powerOption, 0.0, 100.0, &power, &error)
        || !CommandLineValues::applyTimeFactor(parser, timeFactorOption, &error)
        || (pathMode && !parsePath(parser.value(pathOption), &points, &error))) {
        err << "vxmark test-print: " << error << "\n";
        return ExitUsage;
    }
    params.setMarkingSpeed(speed);
    params.setPower(power);
    PrintStack::setConsole(parser.isSet(verboseOption));

    // Built for both modes and only after the whole command line has passed, so a usage error
    // never brings up the print stack.
    PrintStack stack;
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    Laser::Sim::SimBoard* board = PrintStack::simBoard();
    // Sets the counters back before the mark, so reportBoard() shows this test alone.
    if (board)
        board->resetStatistics();
    bool marked = false;
    if (pathMode) {
        // QRectF calls the smallest y top and the largest y bottom, so the line prints the minimum
        // corner first: points 10,5 and 0,20 give (0, 5) .. (10, 20).
        const QRectF bounds = points.boundingRect();
        out << "test print: path of " << points.size() << " points, (" << bounds.left() << ", " << bounds.top()
            << ") .. (" << bounds.right() << ", " << bounds.bottom() << ") mm, speed " << speed << " mm/s, power "
            << power << " %\n";
        // Puts the line out before marking begins, so the user sees what is being sent while it
        // happens.
        out.flush();
        Core::PathVariant path;
        path.addPolygon(points);
        marked = terminal->printTestPath(params, path);
    } else {
        // error explains a null document, for example one that can't be opened; nothing has been
        // sent to the board at that point.
        Doc::Document* document = stack.openDocument(positional.constFirst(), &error);
        if (!document) {
            err << "vxmark: " << error << "\n";
            return ExitFailure;
        }
        out << "test print: " << positional.constFirst() << "\n";
        out.flush();
        marked = terminal->printTestDocument(document);
    }
    // Comes before the result is judged, so the board's figures are printed for a refused test as
    // well.
    reportBoard(out, board);
    if (!marked) {
        out << "result: refused (the board refused a command, or there was nothing to mark inside the field)\n";
        return ExitFailure;
    }
    // Two separate questions: marked says whether the test was sent and accepted, this one whether
    // the board reported it finished. Success needs both, and a mark that was accepted but not
    // confirmed in time still gives ExitFailure.
    if (!terminal->lastTestMarkFinished()) {
        // Marking was on, but no mark was reported before the time limit.
        out << "result: not marked (the board reported no finished mark; marking switched off)\n";
        err << "vxmark: the board did not report the test mark finished within the test-print time limit "
               "([Print] testPrintTimeLimit); nothing is counted as marked\n";
        return ExitFailure;
    }
    out << "result: marked once, marking switched off\n";
    return ExitOk;
}
