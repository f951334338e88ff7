// vxmark mark DOC: the main job. Starts the print stack on the board, marks
// the document N times (start mode from the document or --start-mode),
// shows each mark's contents and the progress, ends with a summary, saves the
// document with its advanced variable data and renders what was marked.
#include "CommandLineValues.h"
#include "InterruptSignal.h"
#include "KeyInput.h"
#include "MarkCommands.h"
#include "MarkProgress.h"
#include "MarkSession.h"
#include "PrintStack.h"

#include "core/Settings.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "laser/sim/SimBoard.h"
#include "print/terminal/PrintErr.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace VxMark;

const int kExitInterrupted = 130; // 128 + SIGINT, as shells report it

const char* kUsage = "Usage: vxmark [options] mark DOC [--count N] [--start-mode 0|1|2|4] [--trigger-every MS]\n"
                     "                          [--time-factor F] [--render PNG] [--keys] [--verbose]\n";

QString seconds(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

// The document settings a run overrides, put back before the document is saved.
class RunOverrides
{
public:
    explicit RunOverrides(Doc::DocObject* docObject)
        : m_docObject(docObject)
        , m_count(docObject->printCountData())
        , m_mode(docObject->printModeData())
    {
    }
    ~RunOverrides() { restore(); }

    //! The board stops by itself after marks (0 = unlimited) marks of this run.
    void setMarks(int marks)
    {
        Laser::PrintCountParams count = m_count;
        count.setTotal(marks);
        m_docObject->setPrintCountData(count);
    }
    void setStartMode(int mode)
    {
        Laser::PrintModeParams params = m_mode;
        Laser::StaticPrintParams staticParams = params.staticParams();
        staticParams.setMode(mode);
        params.setStaticParams(staticParams);
        m_docObject->setPrintModeData(params);
    }
    void restore()
    {
        m_docObject->setPrintCountData(m_count);
        m_docObject->setPrintModeData(m_mode);
    }

private:
    Doc::DocObject* m_docObject;
    Laser::PrintCountParams m_count;
    Laser::PrintModeParams m_mode;
};

void reportError(QTextStream& err, Print::PrintErr::Err code, const QString& text)
{
    err << "vxmark: " << Print::PrintErr::describe(code) << " (code " << static_cast<int>(code) << ")\n";
    if (!text.isEmpty())
        err << "vxmark: " << text << "\n";
}

bool renderField(QTextStream& err, const QString& path)
{
    Laser::Sim::SimBoard* board = PrintStack::simBoard();
    if (!board)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!board->saveRender(path, Laser::Sim::SimRenderOptions(), &error)) {
        err << "vxmark: " << error << "\n";
        return false;
    }
    return true;
}

} // namespace

int cmdMark(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);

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
    const QCommandLineOption renderOption(QStringLiteral("render"), QStringLiteral("Render the marked field to a PNG."),
                                          QStringLiteral("PNG"));
    const QCommandLineOption keysOption(QStringLiteral("keys"),
                                        QStringLiteral("Read board keys from stdin also when it is not a terminal."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Show the log lines of the print module."));
    parser.addOptions({helpOption, countOption, startModeOption, triggerOption, timeFactorOption, renderOption, keysOption,
                       verboseOption});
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
    int count = -1;
    int startMode = -1;
    int triggerEveryMs = 0;
    QString error;
    if (!CommandLineValues::integer(parser, countOption, 0, 1000000000, &count, &error)
        || !CommandLineValues::integer(parser, startModeOption, 0, 4, &startMode, &error)
        || !CommandLineValues::integer(parser, triggerOption, 1, 3600000, &triggerEveryMs, &error)
        || !CommandLineValues::applyTimeFactor(parser, timeFactorOption, &error)) {
        err << "vxmark mark: " << error << "\n";
        return ExitUsage;
    }
    if (startMode == 3) {
        err << "vxmark mark: --start-mode wants 0, 1, 2 or 4, not '3'\n";
        return ExitUsage;
    }
    PrintStack::setConsole(parser.isSet(verboseOption));

    const QString path = parser.positionalArguments().constFirst();
    PrintStack stack;
    Doc::Document* document = stack.openDocument(path, &error);
    if (!document) {
        err << "vxmark: " << error << "\n";
        return ExitFailure;
    }
    const QString renderPath = parser.value(renderOption);
    Laser::Sim::SimBoard* board = PrintStack::simBoard();
    if (!renderPath.isEmpty() && !board) {
        err << "vxmark: --render needs the simulated board (backend sim)\n";
        return ExitUsage;
    }

    QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    if (count < 0)
        count = docObject->printCountData().total() > 0 ? docObject->printCountData().total() : 1;
    RunOverrides overrides(docObject.data());
    overrides.setMarks(count);
    if (startMode >= 0)
        overrides.setStartMode(startMode);
    const int runStartMode = docObject->printModeData().staticParams().mode();

    // The document is saved here after the run, without the overrides.
    Core::Settings* settings = Core::Settings::instance();
    settings->setRunValue("Print/ignoreSaveDocAtStop", true);

    if (board) {
        board->clearField();
        board->resetStatistics();
    }
    out << "marking " << QDir::toNativeSeparators(path) << ": "
        << (count > 0 ? QString::number(count) : QStringLiteral("unlimited")) << (count == 1 ? " mark" : " marks")
        << ", start mode " << runStartMode
        << "\n";
    const bool keyTerminal = isatty(STDIN_FILENO) != 0;
    const bool keys = board && (keyTerminal || parser.isSet(keysOption));
    if (runStartMode == 1 && triggerEveryMs == 0)
        out << "waiting for a trigger before each mark (--trigger-every MS sends them" << (keys ? ", or the key t" : "")
            << "); Ctrl+C stops\n";
    if (keys)
        out << KeyInput::help() << "\n";
    out.flush();

    KeyInput keyInput;
    if (keys)
        keyInput.start(keyTerminal);

    InterruptSignal interrupt;
    MarkProgress progress(stdout, isatty(STDOUT_FILENO) != 0, count);
    MarkSession session(count, &progress, &interrupt);
    session.setTriggerEveryMs(triggerEveryMs);
    const MarkSession::Outcome outcome = session.run();
    const qint64 elapsedMs = progress.elapsedMs();

    overrides.restore();
    settings->removeRunValue("Print/ignoreSaveDocAtStop");
    bool saved = true;
    if (document->isUpdated() && settings->value("Print/enablePrintSave", true).toBool()) {
        QString saveError;
        saved = document->save(&saveError);
        if (!saved)
            err << "vxmark: the document was not saved: " << saveError << "\n";
    }

    if (session.started()) {
        out << "summary: " << session.marksDone() << (count > 0 ? QStringLiteral(" of %1").arg(count) : QString())
            << (session.marksDone() == 1 && count <= 1 ? " mark" : " marks") << " in " << seconds(elapsedMs) << "\n";
        if (board) {
            const Laser::Sim::SimBoardStatistics stats = board->statistics();
            out << "  board marking time (motion model): " << seconds(stats.modelTimeMs) << "\n"
                << "  board waited for data: " << seconds(stats.starvedMs) << "\n"
                << "  pieces sent: " << (stats.piecesAccepted + stats.piecesRefused) << " (refused "
                << stats.piecesRefused << "), format errors: " << stats.formatErrors << "\n";
        }
    }
    bool rendered = true;
    if (!renderPath.isEmpty()) {
        rendered = renderField(err, renderPath);
        if (rendered)
            out << "  rendered: " << QDir::toNativeSeparators(renderPath) << "\n";
    }
    out.flush();

    if (session.stopFailed())
        err << "vxmark: the print did not stop; the board may still be marking\n";
    switch (outcome) {
    case MarkSession::Finished:
        return saved && rendered && !session.stopFailed() ? ExitOk : ExitFailure;
    case MarkSession::Refused:
        if (session.error() != Print::PrintErr::NoErr)
            reportError(err, session.error(), session.errorText());
        else
            err << "vxmark: the print did not start (the controller is busy or the laser reports an alarm)\n";
        return ExitFailure;
    case MarkSession::Stopped:
        err << "vxmark: the print stopped after " << session.marksDone() << " marks (stop key or forbid input)\n";
        return ExitFailure;
    case MarkSession::Interrupted:
        err << "vxmark: interrupted after " << session.marksDone() << " marks\n";
        return kExitInterrupted;
    }
    return ExitFailure;
}
