// vxmark mark DOC: the main job. Starts the print stack on the board, marks
// the document N times (start mode from the document or --start-mode),
// shows each mark's contents and the progress, ends with a summary, saves the
// document with its advanced variable data and renders what was marked.
#include "CodeGrader.h"
#include "CommandLineValues.h"
#include "ContactSheet.h"
#include "FieldRender.h"
#include "HistoryAnswers.h"
#include "InterruptSignal.h"
#include "KeyInput.h"
#include "MarkCommands.h"
#include "MarkProgress.h"
#include "MarkSession.h"
#include "MarkVerifier.h"
#include "PrintStack.h"
#include "RefusalReport.h"
#include "RunOverrides.h"
#include "QuietZoneAdmission.h"

#include "core/Settings.h"
#include "doc/DocObject.h"
#include "doc/DocTransformData.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "laser/sim/SimBoard.h"
#include "print/terminal/MarkJournal.h"
#include "print/terminal/PrintErr.h"
#include "print/terminal/PrintTerminal.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace VxMark;

const int kExitInterrupted = 130; // 128 + SIGINT, as shells report it

const char* kUsage = "Usage: vxmark [options] mark DOC [--count N] [--start-mode 0|1|2|4] [--trigger-every MS]\n"
                     "                          [--time-factor F] [--render PNG] [--render-scale PX_PER_MM]\n"
                     "                          [--render-region X0,Y0,X1,Y1] [--spot MM] [--verify] [--keys]\n"
                     "                          [--render-sheet PNG] [--offsets X,Y[;X,Y...]] [--grade]\n"
                     "                          [--min-grade GRADE] [--allow-duplicates] [--verbose]\n"
                     "                          [--history-server postgresql://USER@HOST:PORT/DB]\n";

QString seconds(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

void reportError(QTextStream& err, Print::PrintErr::Err code, const QString& text, Doc::Document* document,
                 const QString& documentPath)
{
    err << "vxmark: " << Print::PrintErr::describe(code) << " (code " << static_cast<int>(code) << ")\n";
    for (const QString& line : RefusalReport::explain(code, document, documentPath))
        err << "vxmark: " << line << "\n";
    if (!text.isEmpty())
        err << "vxmark: " << text << "\n";
}

// The command line of one run.
struct MarkOptions
{
    QString documentPath;
    int count = -1;            //!< marks to make, 0 = until stopped, -1 = the document's print count
    int startMode = -1;        //!< start mode of this run, -1 = the document's
    int triggerEveryMs = 0;    //!< ms between simulated trigger pulses, 0 = none
    FieldRender render;        //!< --render and its options
    QString sheetPath;         //!< --render-sheet: every mark on one picture
    bool verify = false;       //!< read back every code after each mark
    bool grade = false;        //!< grade every code read back
    int minGrade = -1;         //!< 0..4 (F..A): a code graded below stops the run; -1 none
    bool keysFromPipe = false; //!< read board keys from stdin also when it is not a terminal
    bool verbose = false;      //!< every log line of the print module on the console
    bool allowDuplicates = false; //!< mark contents the history already holds
    QList<QPointF> offsets;    //!< a tray of parts: each mark marks the document at each offset (mm)
};

//! "X,Y;X,Y..." in mm into offsets; false with the message naming the value.
bool readOffsets(const QString& text, QList<QPointF>* offsets, QString* error)
{
    const double limit = 1e6; // as placement offsets in a document
    const QStringList parts = text.split(QLatin1Char(';'));
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList xy = parts.at(i).split(QLatin1Char(','));
        bool okX = false, okY = false;
        const double x = xy.size() == 2 ? xy.at(0).trimmed().toDouble(&okX) : 0.0;
        const double y = xy.size() == 2 ? xy.at(1).trimmed().toDouble(&okY) : 0.0;
        if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > limit || std::fabs(y) > limit) {
            *error = QStringLiteral("--offsets wants X,Y pairs in mm (within +-%1) separated by ';'; offset %2 is '%3'")
                         .arg(limit, 0, 'g').arg(i + 1).arg(parts.at(i));
            return false;
        }
        offsets->append(QPointF(x, y));
    }
    return true;
}

//! Reads the command line into options (and applies --time-factor). Answers
//! -1 to go on, else the exit code of the command (help shown, or bad usage).
int parseOptions(const QStringList& arguments, QTextStream& out, QTextStream& err, MarkOptions* options)
{
    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("Marks to make (0: until Ctrl+C); default the document's "
                                                        "print count, else 1."),
                                         QStringLiteral("N"));
    const QCommandLineOption startModeOption(QStringLiteral("start-mode"),
                                             QStringLiteral("Start mode for this run: 0 at once, 1 on a trigger, 2 "
                                                            "continuous, 4 board repeats."),
                                             QStringLiteral("N"));
    const QCommandLineOption triggerOption(QStringLiteral("trigger-every"),
                                           QStringLiteral("A trigger pulse into the simulated board every MS ms."),
                                           QStringLiteral("MS"));
    const QCommandLineOption timeFactorOption(QStringLiteral("time-factor"),
                                              QStringLiteral("Simulated board time scale: 0 instant, 1 real time."),
                                              QStringLiteral("F"));
    const QCommandLineOption verifyOption(QStringLiteral("verify"),
                                          QStringLiteral("After each mark, read every barcode back from the simulated "
                                                         "board's render and compare it with what was sent; a code "
                                                         "that does not verify stops the run."));
    const QCommandLineOption gradeOption(QStringLiteral("grade"),
                                         QStringLiteral("With --verify (implied): grade every code read back for print "
                                                        "quality, A to F, from the render."));
    const QCommandLineOption minGradeOption(QStringLiteral("min-grade"),
                                            QStringLiteral("Stop the run at the first code graded below GRADE (A-F); "
                                                           "implies --grade."),
                                            QStringLiteral("GRADE"));
    const QCommandLineOption keysOption(QStringLiteral("keys"),
                                        QStringLiteral("Read board keys from stdin also when it is not a terminal."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Show the log lines of the print module."));
    const QCommandLineOption offsetsOption(QStringLiteral("offsets"),
                                           QStringLiteral("A tray of parts: each mark marks the document once at each "
                                                          "offset X,Y (mm), each part with a content of its own."),
                                           QStringLiteral("X,Y[;X,Y...]"));
    const QCommandLineOption duplicatesOption(QStringLiteral("allow-duplicates"),
                                              QStringLiteral("Mark contents that the history already holds."));
    const QCommandLineOption sheetOption(QStringLiteral("render-sheet"),
                                         QStringLiteral("A small picture of each mark (the first %1), side by side "
                                                        "on one PNG.")
                                             .arg(ContactSheet::MaxTiles),
                                         QStringLiteral("PNG"));
    parser.addOptions({helpOption, countOption, startModeOption, triggerOption, timeFactorOption});
    options->render.addOptions(&parser);
    parser.addOption(sheetOption);
    parser.addOptions({verifyOption, gradeOption, minGradeOption, keysOption, offsetsOption, duplicatesOption, verboseOption});
    const QCommandLineOption serverOption = historyServerOption();
    parser.addOption(serverOption);
    parser.addPositionalArgument(QStringLiteral("DOC"), QStringLiteral("The .vxdoc document to mark."));

    if (!parser.parse(QStringList{QStringLiteral("vxmark mark")} + arguments)) {
        err << "vxmark mark: " << parser.errorText() << "\n" << kUsage;
        return ExitUsage;
    }
    if (parser.isSet(helpOption)) {
        out << kUsage << parser.helpText().section(QLatin1Char('\n'), 1);
        return ExitOk;
    }
    if (parser.positionalArguments().size() != 1) {
        err << "vxmark mark: " << (parser.positionalArguments().isEmpty() ? "missing DOC" : "more than one DOC") << "\n"
            << kUsage;
        return ExitUsage;
    }
    QString error;
    if (!CommandLineValues::integer(parser, countOption, 0, 1000000000, &options->count, &error)
        || !CommandLineValues::integer(parser, startModeOption, 0, 4, &options->startMode, &error)
        || !CommandLineValues::integer(parser, triggerOption, 1, 3600000, &options->triggerEveryMs, &error)
        || !CommandLineValues::applyTimeFactor(parser, timeFactorOption, &error)
        || !options->render.read(parser, &error)
        || (parser.isSet(offsetsOption) && !readOffsets(parser.value(offsetsOption), &options->offsets, &error))) {
        err << "vxmark mark: " << error << "\n";
        return ExitUsage;
    }
    if (!applyHistoryServer(parser, serverOption, &error)) {
        err << "vxmark mark: " << error << "\n";
        return ExitUsage;
    }
    if (options->startMode == 3) {
        err << "vxmark mark: --start-mode wants 0, 1, 2 or 4, not '3'\n";
        return ExitUsage;
    }
    options->documentPath = parser.positionalArguments().constFirst();
    options->sheetPath = parser.value(sheetOption);
    if (parser.isSet(minGradeOption)) {
        options->minGrade = CodeGrade::fromLetter(parser.value(minGradeOption));
        if (options->minGrade < 0) {
            err << "vxmark mark: --min-grade wants a grade A, B, C, D or F, not '" << parser.value(minGradeOption) << "'\n";
            return ExitUsage;
        }
    }
    options->grade = parser.isSet(gradeOption) || options->minGrade >= 0;
    options->verify = parser.isSet(verifyOption) || options->grade;
    options->keysFromPipe = parser.isSet(keysOption);
    options->verbose = parser.isSet(verboseOption);
    options->allowDuplicates = parser.isSet(duplicatesOption);
    return -1;
}

//! Puts this run's mark count (the document's print count when none was
//! given, else 1) and start mode into the document; answers the count.
int applyRunOverrides(const MarkOptions& options, Doc::DocObject* docObject, RunOverrides* overrides)
{
    int count = options.count;
    if (count < 0)
        count = docObject->printCountData().total() > 0 ? docObject->printCountData().total() : 1;
    overrides->setMarks(count);
    if (options.startMode >= 0)
        overrides->setStartMode(options.startMode);
    return count;
}

//! A clean field and board statistics, so the summary and the render show this run only.
//! The field keeps strokes only for a render or a read-back check.
void prepareBoard(Laser::Sim::SimBoard* board, const MarkOptions& options)
{
    if (board) {
        board->setKeepStrokes(options.render.wanted() || options.verify || !options.sheetPath.isEmpty());
        board->clearField();
        board->resetStatistics();
    }
}

//! The run's first lines: what is marked, how it starts, the keys.
void announceRun(QTextStream& out, const MarkOptions& options, int count, int startMode, bool keys)
{
    out << "marking " << QDir::toNativeSeparators(options.documentPath) << ": "
        << (count > 0 ? QString::number(count) : QStringLiteral("unlimited")) << (count == 1 ? " mark" : " marks")
        << ", start mode " << startMode
        << "\n";
    if (startMode == 1 && options.triggerEveryMs == 0)
        out << "waiting for a trigger before each mark (--trigger-every MS sends them" << (keys ? ", or the key t" : "")
            << "); Ctrl+C stops\n";
    if (keys)
        out << KeyInput::help() << "\n";
    out.flush();
}

//! Marks made and time taken, with the simulated board's own figures.
void reportSummary(QTextStream& out, const MarkSession& session, int count, qint64 elapsedMs,
                   Laser::Sim::SimBoard* board)
{
    if (!session.started())
        return;
    out << "summary: " << session.marksDone() << (count > 0 ? QStringLiteral(" of %1").arg(count) : QString())
        << (session.marksDone() == 1 && count <= 1 ? " mark" : " marks") << " in " << seconds(elapsedMs) << "\n";
    if (board) {
        const Laser::Sim::SimBoardStatistics stats = board->statistics();
        out << "  board marking time (motion model): " << seconds(stats.modelTimeMs) << "\n"
            << "  board waited for data: " << seconds(stats.starvedMs)
            << (session.marksDone() > 0
                    ? QStringLiteral(" (%1 ms per mark)").arg(double(stats.starvedUs) / 1000.0 / session.marksDone(), 0, 'f', 3)
                    : QString())
            << (session.marksDone() > 1
                    ? QStringLiteral(", %1 ms per mark after the first")
                          .arg(double(stats.starvedUs - stats.firstStarvedUs) / 1000.0 / (session.marksDone() - 1), 0, 'f', 3)
                    : QString())
            << "\n"
            << "  pieces sent: " << (stats.piecesAccepted + stats.piecesRefused) << " (refused "
            << stats.piecesRefused << "), format errors: " << stats.formatErrors << "\n";
    }
}

//! Renders the run's last mark when --render asked for it (a number
//! pattern renders each mark as it is done instead): what one plate looks
//! like, not every mark on top of each other. Without a finished mark the
//! field is rendered as it is. Answers false when that failed.
bool renderIfAsked(QTextStream& out, QTextStream& err, const MarkOptions& options, Laser::Sim::SimBoard* board,
                   Doc::Document* document, const MarkSession& session)
{
    if (!options.render.wanted() || options.render.perMark())
        return true;
    QString error;
    const int last = session.marksDone();
    const bool oneMark = last > 0 && !board->documentStrokes(last).isEmpty();
    const bool saved = oneMark ? options.render.saveMark(board, document, last, &error)
                               : options.render.saveField(board, document, &error);
    if (!saved) {
        err << "vxmark: " << error << "\n";
        return false;
    }
    out << "  rendered: " << QDir::toNativeSeparators(options.render.path())
        << (oneMark ? QStringLiteral(" (mark %1)").arg(last) : QStringLiteral(" (the field)")) << "\n";
    return true;
}

//! Writes the contact sheet when --render-sheet asked for one; answers false
//! when that failed.
bool saveSheetIfAsked(QTextStream& out, QTextStream& err, const MarkOptions& options, const ContactSheet& sheet)
{
    if (options.sheetPath.isEmpty() || sheet.marks() == 0)
        return true;
    QString error;
    if (!sheet.save(options.sheetPath, &error)) {
        err << "vxmark: " << error << "\n";
        return false;
    }
    out << "  contact sheet: " << QDir::toNativeSeparators(options.sheetPath) << " ("
        << (sheet.tiles() < sheet.marks() ? QStringLiteral("the first %1 of %2 marks").arg(sheet.tiles()).arg(sheet.marks())
                                          : QStringLiteral("%1 marks").arg(sheet.marks()))
        << ")\n";
    return true;
}

//! What runs after each mark: its own render, its picture on the contact
//! sheet, its read-back verification. Strokes of marks done with are
//! released; a render of the last mark keeps the latest mark's.
MarkSession::MarkCheck afterEachMark(const MarkOptions& options, Laser::Sim::SimBoard* board, Doc::Document* document,
                                     MarkVerifier* verifier, ContactSheet* sheet, QTextStream& err, bool* rendered)
{
    if (!options.verify && !options.render.wanted() && options.sheetPath.isEmpty())
        return {};
    const bool keepLast = options.render.wanted() && !options.render.perMark();
    Laser::Sim::SimRenderOptions tile = options.render.options(document);
    tile.pxPerMm = 0.0;
    tile.sizePx = ContactSheet::TilePx;
    return [&options, board, document, verifier, sheet, tile, &err, rendered, keepLast](
               int mark, const QList<QPair<int, QVariant>>& contents) {
        bool good = true;
        if (!options.sheetPath.isEmpty())
            sheet->add(board->render(board->documentStrokes(mark), tile));
        if (options.render.perMark()) {
            QString error;
            if (!options.render.saveMark(board, document, mark, &error)) {
                err << "vxmark: " << error << "\n";
                *rendered = false;
            }
        }
        if (options.verify)
            good = verifier->verify(mark, contents);
        board->releaseDocumentStrokes(keepLast ? mark - 1 : mark);
        return good;
    };
}

//! The exit code of the run, with the reason on stderr when it did not finish.
int finish(QTextStream& err, MarkSession::Outcome outcome, const MarkSession& session, bool saved, bool rendered,
           const HistoryAnswers& history, Doc::Document* document, const QString& documentPath,
           const QString& gradeFailure)
{
    if (session.stopFailed())
        err << "vxmark: the print did not stop; the board may still be marking\n";
    switch (outcome) {
    case MarkSession::Finished:
        return saved && rendered && !session.stopFailed() ? ExitOk : ExitFailure;
    case MarkSession::Refused:
        if (history.explainedRefusal())
            return ExitFailure; // the history line said why
        if (session.error() != Print::PrintErr::NoErr)
            reportError(err, session.error(), session.errorText(), document, documentPath);
        else
            err << "vxmark: " << QDir::toNativeSeparators(documentPath)
                << ": the print did not start (the controller is busy or the laser reports an alarm)\n";
        return ExitFailure;
    case MarkSession::Stopped:
        if (history.explainedRefusal())
            return ExitFailure;
        err << "vxmark: the print stopped after " << session.marksDone() << " marks (stop key or forbid input)\n";
        return ExitFailure;
    case MarkSession::Interrupted:
        err << "vxmark: interrupted after " << session.marksDone() << " marks\n";
        return kExitInterrupted;
    case MarkSession::Rejected:
        if (!gradeFailure.isEmpty()) {
            err << "vxmark: the run stopped: " << gradeFailure << " (" << session.marksDone() << " marks made)\n";
            return ExitFailure;
        }
        err << "vxmark: the run stopped: a code did not verify (" << session.marksDone() << " marks made)\n";
        return ExitFailure;
    }
    return ExitFailure;
}

//! "[Print] testPrint=true" makes every run a test run: the controller
//! ignores the board's counts, so a run would count no mark and never end.
//! Refused with the way out; true when refused.
bool refuseTestPrintSetting(QTextStream& err)
{
    if (!Core::Settings::instance()->value(Core::Setting::testPrint).toBool())
        return false;
    err << "vxmark mark: [Print] testPrint=true in " << QDir::toNativeSeparators(Core::Settings::instance()->settingsFilePath())
        << " makes every run a test run, which counts no marks; set it to false to mark, or use vxmark test-print "
           "for one test mark\n";
    return true;
}

} // namespace

int cmdMark(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Command line.
    MarkOptions options;
    const int usageExit = parseOptions(arguments, out, err, &options);
    if (usageExit >= 0)
        return usageExit;
    PrintStack::setConsole(options.verbose);
    if (refuseTestPrintSetting(err))
        return ExitFailure;

    // Print stack and document. The document is locked before it is read:
    // a run of another process could save it in between.
    PrintStack stack;
    QString error;
    Print::PrintRun& printRun = Print::PrintTerminal::instance()->run();
    if (QFileInfo(options.documentPath).isFile() && !printRun.lockDocument(options.documentPath, &error)) {
        err << "vxmark: " << error << "\n";
        return ExitFailure;
    }
    // Its files stay locked until the document is saved below.
    printRun.setKeepLocksAfterStop(true);
    Doc::Document* document = stack.openDocument(options.documentPath, &error);
    if (!document) {
        err << "vxmark: " << error << "\n";
        return ExitFailure;
    }
    HistoryAnswers history(options.allowDuplicates);
    QuietZoneAdmission quietZones(document, &err);
    Laser::Sim::SimBoard* board = PrintStack::simBoard();
    if ((options.render.wanted() || options.verify || !options.sheetPath.isEmpty()) && !board) {
        err << "vxmark: "
            << (options.verify ? "--verify" : options.render.wanted() ? "--render" : "--render-sheet")
            << " needs the simulated board (backend sim)\n";
        return ExitUsage;
    }

    // Run overrides; the document is saved here after the run, without them.
    QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    RunOverrides overrides(docObject.data());
    const int count = applyRunOverrides(options, docObject.data(), &overrides);
    const int runStartMode = docObject->printModeData().staticParams().mode();
    Core::Settings* settings = Core::Settings::instance();
    settings->setRunValue(Core::RunValue::ignoreSaveDocAtStop, true);

    // Placements, taken by the print document of this run.
    if (!options.offsets.isEmpty()) {
        Doc::DocTransformData::registerMetaTypes();
        QList<Doc::DocTransformData> placements;
        for (const QPointF& offset : qAsConst(options.offsets))
            placements.append(Doc::DocTransformData(offset, 0.0));
        settings->setRunValue(Core::RunValue::transform, QVariant::fromValue(placements));
    }

    // Run.
    prepareBoard(board, options);
    const bool keyTerminal = isatty(STDIN_FILENO) != 0;
    const bool keys = board && (keyTerminal || options.keysFromPipe);
    announceRun(out, options, count, runStartMode, keys);
    if (!options.offsets.isEmpty())
        out << "parts per mark: " << options.offsets.size() << " (--offsets), each with a content of its own\n"
            << Qt::flush;
    if (document->isProgressRestored())
        out << "continuing the variable data of an interrupted run from "
            << QDir::toNativeSeparators(Doc::ProgressJournal::pathFor(document->filePath())) << "\n" << Qt::flush;
    history.noteFiles();
    KeyInput keyInput;
    if (keys)
        keyInput.start(keyTerminal);
    InterruptSignal interrupt;
    MarkProgress progress(stdout, isatty(STDOUT_FILENO) != 0, count);
    // Before the session, which shows the marks; none when runs do not save.
    Print::MarkJournal journal(settings->value(Core::Setting::enablePrintSave).toBool() ? document : nullptr);
    MarkSession session(count, &progress, &interrupt);
    session.setTriggerEveryMs(options.triggerEveryMs);
    MarkVerifier verifier(document, board, options.render.spotMm(), &out);
    verifier.setPlacementOffsets(options.offsets);
    verifier.setGrading(options.grade, options.minGrade);
    bool rendered = true;
    ContactSheet sheet;
    session.setMarkCheck(afterEachMark(options, board, document, &verifier, &sheet, err, &rendered));
    const MarkSession::Outcome outcome = session.run();
    // Placements a refused start left unused belong to no later run.
    if (!options.offsets.isEmpty())
        settings->removeRunValue(Core::RunValue::transform);
    const qint64 elapsedMs = progress.elapsedMs();
    // A history problem is reported 50 ms after the refusal it caused.
    if (outcome != MarkSession::Finished)
        history.waitForPendingReport(1000);

    // Save, report.
    const bool saved = saveDocument(err, document, &overrides, settings);
    printRun.releaseLocks();
    reportSummary(out, session, count, elapsedMs, board);
    if (session.started())
        history.reportFiles(out);
    rendered = renderIfAsked(out, err, options, board, document, session) && rendered;
    rendered = saveSheetIfAsked(out, err, options, sheet) && rendered;
    if (options.verify && session.started())
        out << "  verified: " << verifier.verifiedCodes() << (verifier.failure().isEmpty() ? " codes" : " codes, then a failure")
            << "\n";
    if (options.grade && session.started())
        out << "  graded: " << verifier.gradedCodes() << " codes\n";
    out.flush();
    return finish(err, outcome, session, saved, rendered, history, document, options.documentPath,
                  verifier.gradeFailure());
}
