// vxmark preview DOC: the red light on the board. Frame mode traces the
// rectangle around what would be marked, path mode traces the marking paths
// themselves; the simulated board draws the traces in red over its field.
#include "CommandLineValues.h"
#include "FieldRender.h"
#include "InterruptSignal.h"
#include "MarkCommands.h"
#include "PrintStack.h"

#include "doc/Document.h"
#include "laser/sim/SimBoard.h"
#include "print/terminal/PrintErr.h"
#include "print/terminal/PrintErrListener.h"
#include "print/terminal/PrintTerminal.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace {

using namespace VxMark;

const char* kUsage = "Usage: vxmark [options] preview DOC [--mode frame|path] [--hold MS] [--time-factor F]\n"
                     "                             [--render PNG] [--render-scale PX_PER_MM]\n"
                     "                             [--render-region X0,Y0,X1,Y1] [--spot MM] [--verbose]\n";

// The controller reports refusals 20 ms late; this long a preview waits for them, ms.
const int kErrorReportWaitMs = 200;

// Keeps the first error the controller reports. Main thread only.
class ErrorCatcher : public Print::PrintErrListener
{
public:
    // Registers itself by address, so reports reach this object only between its construction and
    // destruction; build it before asking for the red light, or an early refusal is missed.
    ErrorCatcher() { Print::PrintTerminal::instance()->addPrintErrListener(this); }
    ~ErrorCatcher() { Print::PrintTerminal::instance()->removePrintErrListener(this); }

    void updatePrintErrListener(Print::PrintErr::Err err, const QString& text) override
    {
        // The first real error wins: NoErr reports are skipped, and once code is set, later errors
        // change neither code nor text. The error shown at the end is therefore the one that came
        // first.
        if (code == Print::PrintErr::NoErr && err != Print::PrintErr::NoErr) {
            code = err;
            this->text = text;
        }
    }

    Print::PrintErr::Err code = Print::PrintErr::NoErr;
    QString text;
};

//! Runs the event loop for ms milliseconds, or until Ctrl+C when ms < 0.
void hold(int ms, InterruptSignal* interrupt, ErrorCatcher* errors)
{
    // A nested loop keeps this thread's events running while the command waits. Three things can
    // end it: the interrupt signal, a caught error, or the time limit.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(interrupt, &InterruptSignal::raised, &loop, &QEventLoop::quit);
    // ErrorCatcher is a plain listener with no signal to connect to, so its code is polled every
    // 10 ms. An error already caught before the call ends the wait at the first poll.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (errors->code != Print::PrintErr::NoErr)
            loop.quit();
    });
    poll.start(10);
    // A negative ms sets no timer, which leaves only the interrupt or an error to end the wait.
    // With 0 the loop still runs briefly, so events already queued are delivered before it quits.
    if (ms >= 0)
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int cmdPreview(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("frame: the rectangle around the marks (default); path: the "
                                                       "marking paths."),
                                        QStringLiteral("frame|path"), QStringLiteral("frame"));
    const QCommandLineOption holdOption(QStringLiteral("hold"),
                                        QStringLiteral("Keep the red light on for MS ms; default until Ctrl+C on a "
                                                       "terminal, else off at once."),
                                        QStringLiteral("MS"));
    const QCommandLineOption timeFactorOption(QStringLiteral("time-factor"),
                                              QStringLiteral("Simulated board time scale: 0 instant, 1 real time."),
                                              QStringLiteral("F"));
    FieldRender render;
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Show the log lines of the print module."));
    parser.addOptions({helpOption, modeOption, holdOption, timeFactorOption});
    render.setRenderDescription(QStringLiteral("Render the red-light traces on the field to a PNG. The folder is "
                                               "created."));
    render.addOptions(&parser);
    parser.addOption(verboseOption);
    parser.addPositionalArgument(QStringLiteral("DOC"), QStringLiteral("The .vxdoc document to preview."));

    // QCommandLineParser takes the first list entry for the program name, so one is put in front;
    // without it the first real argument would be swallowed. parse() reports failure instead of
    // ending the process, which lets the command answer its own exit code.
    if (!parser.parse(QStringList{QStringLiteral("vxmark preview")} + arguments)) {
        err << "vxmark preview: " << parser.errorText() << "\n" << kUsage;
        return ExitUsage;
    }
    if (parser.isSet(helpOption)) {
        // The first line of helpText() is Qt's own usage line; section() drops it because kUsage
        // takes its place.
        out << kUsage << parser.helpText().section(QLatin1Char('\n'), 1);
        return ExitOk;
    }
    if (parser.positionalArguments().size() != 1) {
        err << "vxmark preview: " << (parser.positionalArguments().isEmpty() ? "missing DOC" : "more than one DOC")
            << "\n" << kUsage;
        return ExitUsage;
    }
    const QString mode = parser.value(modeOption);
    if (mode != QLatin1String("frame") && mode != QLatin1String("path")) {
        err << "vxmark preview: --mode wants frame or path, not '" << mode << "'\n";
        return ExitUsage;
    }
    // -1 means hold until Ctrl+C and is chosen only when both input and output are terminals. In a
    // pipe or script the default is 0, so the command doesn't wait for a key press nobody will
    // make. Since --hold accepts 0 to 86400000 (24 hours in ms), a user can't enter -1.
    int holdMs = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? -1 : 0;
    QString error;
    // The checks stop at the first failure, so error holds the message of exactly one bad option.
    // They also run before the print stack exists, so a wrong value costs no start-up and the time
    // factor is already set when the stack is built.
    if (!CommandLineValues::integer(parser, holdOption, 0, 86400000, &holdMs, &error)
        || !CommandLineValues::applyTimeFactor(parser, timeFactorOption, &error)
        || !render.read(parser, &error)) {
        err << "vxmark preview: " << error << "\n";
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
    // A null board is acceptable for a plain preview; only --render depends on it, because the
    // picture is taken from the simulated field.
    Laser::Sim::SimBoard* board = PrintStack::simBoard();
    if (render.wanted() && !board) {
        err << "vxmark: --render needs the simulated board (backend sim)\n";
        return ExitUsage;
    }
    // Must come before the light is switched on: the field then holds this preview's traces alone,
    // and clearing it later would wipe what saveField is to draw.
    if (board)
        board->clearField();

    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    // Declared after the stack and before the start call: it hears refusals raised during the
    // start, and it is unregistered before the stack is destroyed.
    ErrorCatcher errors;
    InterruptSignal interrupt;
    // Frame: the controller's preview status, switched off by stopInfraredPreview.
    // Path: the print paths traced directly, switched off with the red light.
    const bool pathMode = mode == QLatin1String("path");
    // Each mode has its own pair of calls, so the switch-off below must test the same pathMode;
    // starting with one pair and stopping with the other would not match.
    const bool started = pathMode ? terminal->forceInfraredPreview(true) : terminal->startInfraredPreview(false);
    if (started) {
        out << "red light on (" << mode << " mode)" << (holdMs < 0 ? ", Ctrl+C switches it off" : "") << "\n";
        // hold() blocks next, and without the flush the message could sit in the stream's buffer
        // until the light is already off.
        out.flush();
    }
    // When the start failed there is no light to hold, but the reason may still be on its way. The
    // wait ends as soon as an error is caught, so the full 200 ms pass only when none comes or
    // Ctrl+C isn't pressed.
    hold(started ? holdMs : kErrorReportWaitMs, &interrupt, &errors);
    if (started) {
        if (pathMode)
            terminal->clearAlwaysInfraredPreview();
        else
            terminal->stopInfraredPreview();
        // A refusal reported while the light was on still counts.
        if (errors.code == Print::PrintErr::NoErr)
            hold(0, &interrupt, &errors);
    }

    // Starts as true so that a run without --render isn't counted as a failed one. The picture is
    // saved after the light is off and before errors are judged, so it is attempted even when the
    // controller refused.
    bool rendered = true;
    if (render.wanted()) {
        // The preview is one trace: a number pattern in the path gives its first file.
        rendered = render.saveField(board, document, &error);
        if (rendered)
            out << "rendered: " << QDir::toNativeSeparators(render.pathFor(1)) << "\n";
        else
            err << "vxmark: " << error << "\n";
    }
    // A caught error is more precise than the general message below, so it is checked first. If
    // the start failed with an error code, only that code is explained; if it failed silently, the
    // general message appears.
    if (errors.code != Print::PrintErr::NoErr) {
        err << "vxmark: " << Print::PrintErr::describe(errors.code) << " (code " << static_cast<int>(errors.code)
            << ")\n";
        if (!errors.text.isEmpty())
            err << "vxmark: " << errors.text << "\n";
        return ExitFailure;
    }
    if (!started) {
        err << "vxmark: the red light did not start (the controller is busy or the board refused)\n";
        return ExitFailure;
    }
    // Reached only when the light started and no error was caught, so the render result alone
    // decides the exit code.
    return rendered ? ExitOk : ExitFailure;
}
