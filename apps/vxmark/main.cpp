// vxmark: the command-line program of the marking station. main() parses the
// global options, applies the home directory and board overrides, then hands
// the rest of the command line to one command from the table below.
#include "BoardReport.h"
#include "Commands.h"
#include "MarkCommands.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "laser/BoardFactory.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int cmdInspect(const QStringList& arguments); // CmdInspect.cpp
int cmdEncode(const QStringList& arguments);  // CmdEncode.cpp
int cmdServe(const QStringList& arguments);   // serve/CmdServe.cpp

namespace {

using namespace VxMark;

// The strings are borrowed pointers to literals, so an entry owns nothing and stays valid for the
// whole run.
struct CommandEntry
{
    const char* name;
    const char* usage;     //!< arguments after the name
    const char* summary;
    // Receives the arguments after the command name, since main() takes the name off first; what
    // it returns becomes the exit code of the process.
    CommandFunction run;
};

// One row per command; a new command is a new Cmd<Name>.cpp and a row here.
const CommandEntry kCommands[] = {
    {"board", "", "show the board configuration, state and statistics", cmdBoard},
    {"flat", "dump FILE", "list flat print data: header, segments with layers, records", cmdFlat},
    {"mark", "DOC [options]", "mark a document N times on the board (mark --help)", cmdMark},
    {"preview", "DOC [options]", "the red light over the document (preview --help)", cmdPreview},
    {"test-print", "DOC", "mark a document (or --path POINTS) once, outside a run (test-print --help)", cmdTestPrint},
    {"inspect", "DOC", "show what a document holds and what would print", cmdInspect},
    {"encode", "DOC --out DIR", "write the pieces a print run would send, one file each", cmdEncode},
    {"history", "export|find|info|check", "the history files: CSV export, find a content, summary, check", cmdHistory},
    {"crash", "unpack LOG [OUT] | info LOG", "unpack a crash log to a minidump, or tell what crashed", cmdCrash},
    {"serve", "[DOC] [options]", "the marking station: line protocol and Modbus TCP for a line's controller (serve --help)",
     cmdServe},
};

// Exact, case-sensitive match: "board" is found, "Board" is not. The result points into the static
// table, so nobody frees it; null means an unknown command, which main() answers with ExitUsage.
const CommandEntry* findCommand(const QString& name)
{
    for (const CommandEntry& c : kCommands) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// The command list's columns: calls from column 2, summaries from column
// kSummaryColumn, lines at most kHelpWidth wide.
constexpr int kSummaryColumn = 24;
constexpr int kHelpWidth = 80;

QString commandList()
{
    QString text = QStringLiteral("Commands:\n");
    const QString indent(kSummaryColumn, QLatin1Char(' '));
    for (const CommandEntry& c : kCommands) {
        const QString call = QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.usage)).trimmed();
        // A call too long for its column stands alone; its summary follows below.
        QString line = QStringLiteral("  ") + call;
        if (line.size() > kSummaryColumn - 2) {
            text += line + QLatin1Char('\n');
            line.clear();
        }
        for (const QString& word : QString::fromLatin1(c.summary).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const bool first = line.size() < kSummaryColumn;
            if (!first && line.size() + 1 + word.size() > kHelpWidth) {
                text += line + QLatin1Char('\n');
                line.clear();
            }
            line = line.size() < kSummaryColumn ? line.leftJustified(kSummaryColumn, QLatin1Char(' ')) + word
                                                : line + QLatin1Char(' ') + word;
        }
        text += line + QLatin1Char('\n');
    }
    text += QStringLiteral("\nExit codes: 0 success, 1 the command failed, 2 wrong command line.\n");
    return text;
}

// Options of the program that take a value, accepted after the command too.
const char* const kGlobalValueOptions[] = {"home", "backend", "time-factor", "field-size"};

// Accepts "--home" and "--home=DIR". The "=" is part of the prefix test so that a longer option
// which merely begins with the same letters, such as "--homes", does not match. On a match, name
// receives the option with its dashes but without the value; otherwise it is left alone.
bool isGlobalValueOption(const QString& arg, QString* name)
{
    for (const char* option : kGlobalValueOptions) {
        const QString plain = QStringLiteral("--") + QLatin1String(option);
        if (arg == plain || arg.startsWith(plain + QLatin1Char('='))) {
            *name = plain;
            return true;
        }
    }
    return false;
}

//! The command line with the program's own value options that follow the
//! command (vxmark encode DOC --field-size 160) moved before it, so they
//! count as if given first. Stops at "--".
QStringList globalOptionsFirst(const QStringList& arguments)
{
    // Where the command is: the first argument that is neither an option nor an option's value.
    int command = -1;
    // Starts at 1 because argument 0 is the program name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        QString name;
        if (arg == QLatin1String("--"))
            return arguments;
        if (isGlobalValueOption(arg, &name)) {
            // In the form "--home DIR" the value is the next argument; it is stepped over here, or
            // DIR would be taken for the command.
            if (!arg.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        // Any other option counts as a plain flag. A new program option that takes a value
        // therefore has to be listed in kGlobalValueOptions too, or its value would be mistaken
        // for the command.
        if (arg.startsWith(QLatin1Char('-')))
            continue;
        command = i;
        break;
    }
    if (command < 0)
        return arguments;
    // Holds the program name and whatever preceded the command. Moved options are appended behind
    // these, and the parser uses the last value of a repeated option, so one given after the
    // command wins over the same one before it.
    QStringList before = arguments.mid(0, command);
    QStringList after;
    for (int i = command; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        QString name;
        // From "--" on, everything stays with the command untouched, even text that looks like a
        // program option.
        if (arg == QLatin1String("--")) {
            after += arguments.mid(i);
            break;
        }
        if (i > command && isGlobalValueOption(arg, &name)) {
            before << arg;
            if (!arg.contains(QLatin1Char('=')) && i + 1 < arguments.size())
                before << arguments.at(++i);
            continue;
        }
        after << arg;
    }
    // For "vxmark --home H encode DOC --out DIR --field-size 160" the command is at index 3;
    // before ends as vxmark --home H --field-size 160, after as encode DOC --out DIR.
    return before + after;
}

// Commands that only read: they leave no home directory behind.
bool onlyReads(const QString& command)
{
    // These names have to follow the table in kCommands; any other name, the empty one included,
    // counts as writing.
    return command == QLatin1String("inspect") || command == QLatin1String("encode") || command == QLatin1String("flat");
}

bool usesBoard(const QString& command)
{
    return command == QLatin1String("board") || command == QLatin1String("mark") || command == QLatin1String("preview")
           || command == QLatin1String("test-print") || command == QLatin1String("serve");
}

QString commandNames()
{
    QStringList names;
    for (const CommandEntry& c : kCommands)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Blocks of 256 KB and more are mapped of their own and given back when
    // freed. The C library would otherwise raise that threshold at the first
    // large free (a large document file's bytes, once read) and keep every
    // later large block (a mark's contents, the save's buffers) in its heap,
    // resident after its use. Setting it fixes the trim threshold too, whose
    // default (128 KB) would give the top of the heap back and fault it in
    // again at every mark; freed memory goes back where a large piece of
    // work ends instead (Core::releaseFreedMemory).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vxmark"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VX_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Marks documents on a galvo laser board (by default the "
                                                    "simulated board) and shows what the board did."));
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version and the board configuration."));
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("Home directory (settings.ini, board.json, historyrecord/); "
                                                       "default $VX_HOME or $XDG_DATA_HOME/vxmark."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption backendOption(QStringLiteral("backend"),
                                           QStringLiteral("Board backend, overriding board.json."),
                                           QStringLiteral("NAME"));
    const QCommandLineOption timeFactorOption(QStringLiteral("time-factor"),
                                              QStringLiteral("Simulated board time scale: 0 instant, 1 real time."),
                                              QStringLiteral("X"));
    const QCommandLineOption fieldSizeOption(QStringLiteral("field-size"),
                                             QStringLiteral("Edge of the square marking field in mm."),
                                             QStringLiteral("MM"));
    parser.addOptions({helpOption, versionOption, homeOption, backendOption, timeFactorOption, fieldSizeOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run (see below)."));
    parser.addPositionalArgument(QStringLiteral("args"), QStringLiteral("Arguments of the command."), QStringLiteral("[args...]"));

    if (!parser.parse(globalOptionsFirst(QCoreApplication::arguments()))) {
        err << "vxmark: " << parser.errorText() << "\nTry 'vxmark --help'.\n";
        return ExitUsage;
    }
    if (parser.isSet(helpOption)) {
        QString help = parser.helpText();
        help.replace(0, help.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: vxmark [options] command [args...]"));
        out << help << "\n" << commandList();
        return ExitOk;
    }

    const bool readOnly = onlyReads(parser.positionalArguments().value(0));
    Core::Settings::setCreateHome(!readOnly);
    if (parser.isSet(homeOption)) {
        const QString home = parser.value(homeOption);
        if (!readOnly && !QDir().mkpath(home)) {
            err << "vxmark: cannot create the home directory " << home << "\n";
            return ExitFailure;
        }
        Core::Settings::setHomeDir(QDir(home).absolutePath());
    }

    // Board overrides apply to this run only; board.json stays as it is.
    Laser::LaserConfig* config = Laser::LaserConfig::instance();
    if (parser.isSet(backendOption)) {
        const QString name = parser.value(backendOption);
        if (!Laser::BoardFactory::contains(name)) {
            err << "vxmark: unknown backend '" << name << "' (known: "
                << Laser::BoardFactory::names().join(QStringLiteral(", ")) << ")\n";
            return ExitUsage;
        }
        config->setBackend(name);
    }
    if (parser.isSet(timeFactorOption)) {
        bool ok = false;
        const double factor = parser.value(timeFactorOption).toDouble(&ok);
        if (!ok || factor < 0.0 || factor > 1000.0) {
            err << "vxmark: --time-factor wants a number from 0 to 1000, not '" << parser.value(timeFactorOption) << "'\n";
            return ExitUsage;
        }
        config->setTimeFactor(factor);
    }
    if (parser.isSet(fieldSizeOption)) {
        bool ok = false;
        const double mm = parser.value(fieldSizeOption).toDouble(&ok);
        if (!ok || mm < 1.0 || mm > 2000.0) {
            err << "vxmark: --field-size wants a size in mm from 1 to 2000, not '" << parser.value(fieldSizeOption) << "'\n";
            return ExitUsage;
        }
        Laser::LaserCalibratParams calib = config->laserCalibParams();
        calib.setRegion(mm);
        config->setLaserCalibParams(calib);
    }

    if (parser.isSet(versionOption)) {
        out << "vxmark " << VX_VERSION << "\n" << BoardReport::configuration();
        return ExitOk;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        err << "vxmark: no command given.\nUsage: vxmark [options] command [args...]\n" << commandList();
        return ExitUsage;
    }
    const QString name = positional.takeFirst();
    const CommandEntry* command = findCommand(name);
    if (!command) {
        err << "vxmark: unknown command '" << name << "' (commands: " << commandNames() << ").\n"
            << "Try 'vxmark --help'.\n";
        return ExitUsage;
    }
    // Commands that drive the board stop here when board.json names no
    // backend that exists: nothing is marked on a board the user did not choose.
    if (usesBoard(name) && !config->backendError().isEmpty()) {
        err << "vxmark: " << config->backendError() << "; nothing is marked.\n";
        return ExitFailure;
    }
    out.flush();
    err.flush();
    const int code = command->run(positional);
    Laser::CmdExecuteWin::releaseDefaultBoard();  // stops the board thread before the statics go
    return code;
}
