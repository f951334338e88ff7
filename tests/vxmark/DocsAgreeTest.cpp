// The README, docs/cli.md and the help texts agree with the program: the
// README's commands work as shown from its working folder, every option
// docs/cli.md lists is accepted, every option a help text lists is in
// docs/cli.md, and the columns of the help texts never run into each other.
#include "VxmarkProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::ProgramRun;

QString sourceFile(const char* name)
{
    QFile file(QDir(qEnvironmentVariable("VX_SOURCE_DIR")).filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

//! The lines of the ```sh blocks of a Markdown text.
QStringList shellLines(const QString& markdown)
{
    QStringList lines;
    bool inBlock = false;
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("```"))) {
            inBlock = !inBlock && line.trimmed() == QLatin1String("```sh");
            continue;
        }
        if (inBlock)
            lines << line;
    }
    return lines;
}

// Stands for the project's build.sh in the README's commands: "mark" runs
// vxmark as build.sh does (a first argument DOC.vxdoc means "mark DOC.vxdoc").
const char* const kBuildScript = R"(#!/bin/sh
[ "$1" = mark ] || { echo "build.sh: only mark here" >&2; exit 3; }
shift
case "${1:-}" in *.vxdoc) set -- mark "$@" ;; esac
exec "$VXMARK" "$@"
)";

TEST(DocsAgree, TheReadmesCommandsWorkAsShownFromItsFolder)
{
    // The README's folder: the examples, build.sh, the home build.sh uses
    // (build/home) with an instant board so that the runs take no time.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir root(folder.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("examples")) && root.mkpath(QStringLiteral("build/home")));
    const QDir examples(QDir(qEnvironmentVariable("VX_SOURCE_DIR")).filePath(QStringLiteral("examples")));
    for (const QString& name : examples.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(examples.filePath(name), root.filePath(QStringLiteral("examples/") + name)));
    {
        QFile board(root.filePath(QStringLiteral("build/home/board.json")));
        ASSERT_TRUE(board.open(QIODevice::WriteOnly));
        board.write(R"({"timeFactor": 0})");
        QFile script(root.filePath(QStringLiteral("build.sh")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kBuildScript);
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    QProcessEnvironment env = VxmarkTest::programEnvironment();
    env.insert(QStringLiteral("VX_HOME"), root.filePath(QStringLiteral("build/home")));
    env.insert(QStringLiteral("VXMARK"), QFileInfo(VxmarkTest::programPath()).absoluteFilePath());

    QStringList commands;
    for (const QString& line : shellLines(sourceFile("README.md"))) {
        if (line.startsWith(QLatin1String("./build.sh mark ")) || line.startsWith(QLatin1String("cp ")))
            commands << line;
    }
    ASSERT_FALSE(commands.isEmpty()) << "no ./build.sh mark command in the README";
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.setWorkingDirectory(root.path());
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(shell.waitForStarted());
        shell.write("t"); // the trigger key for a run that waits for one
        shell.closeWriteChannel();
        const ProgramRun r = VxmarkTest::finishProgram(shell);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    }
}

TEST(DocsAgree, EveryDocumentTheDocumentsMentionExists)
{
    const QDir source(qEnvironmentVariable("VX_SOURCE_DIR"));
    QStringList texts{QStringLiteral("README.md")};
    for (const QString& name : QDir(source.filePath(QStringLiteral("docs"))).entryList({QStringLiteral("*.md")}))
        texts << QStringLiteral("docs/") + name;
    const QRegularExpression mention(QStringLiteral("[A-Za-z0-9_-]+\\.md\\b"));
    for (const QString& text : texts) {
        const QString content = sourceFile(text.toUtf8().constData());
        ASSERT_FALSE(content.isEmpty()) << text.toStdString();
        for (QRegularExpressionMatchIterator it = mention.globalMatch(content); it.hasNext();) {
            const QString name = it.next().captured();
            EXPECT_TRUE(source.exists(QStringLiteral("docs/") + name) || source.exists(name))
                << text.toStdString() << " mentions " << name.toStdString() << ", which is not in the repository";
        }
    }
}

// --- docs/cli.md and the help texts ------------------------------------------

struct CommandCase
{
    const char* name;
    const char* section;  //!< the "### " heading in docs/cli.md; empty: the global options before "## Commands"
    QStringList help;     //!< the arguments that show its help
};

class CliDocTest : public ::testing::TestWithParam<CommandCase>
{
protected:
    //! Its part of docs/cli.md.
    static QString section(const char* heading)
    {
        const QString text = sourceFile("docs/cli.md");
        if (!*heading)
            return text.left(text.indexOf(QLatin1String("\n## Commands")));
        const int begin = text.indexOf(QStringLiteral("\n### %1\n").arg(QLatin1String(heading)));
        if (begin < 0)
            return QString();
        const int end = text.indexOf(QLatin1String("\n##"), begin + 4);
        return text.mid(begin, end < 0 ? -1 : end - begin);
    }

    ProgramRun run(const QStringList& args) { return VxmarkTest::runProgram(home.path(), args); }

    QTemporaryDir home;
};

// An option as the documentation shows it: its command's words, its name, a value when it takes one.
struct DocumentedOption
{
    QStringList command; //!< e.g. history export
    QString name;        //!< --columns
    bool value = false;
};

//! The options of a section's synopsis lines ("    vxmark [options] history
//! export [DB] CSV [--columns N]") and of its table rows ("| `--count N` |").
QList<DocumentedOption> documentedOptions(const QString& section)
{
    QList<DocumentedOption> options;
    const QRegularExpression option(QStringLiteral("^-{1,2}[a-z][a-z-]*$"));
    QStringList command;
    bool synopsis = false;
    for (const QString& line : section.split(QLatin1Char('\n'))) {
        QStringList words;
        if (line.startsWith(QLatin1String("    vxmark [options] "))) {
            command.clear();
            for (const QString& w : line.mid(21).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!QRegularExpression(QStringLiteral("^[a-z][a-z-]*$")).match(w).hasMatch())
                    break;
                command << w;
            }
            words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            synopsis = true;
        } else if (synopsis && line.startsWith(QLatin1String("        ")) && line.trimmed().startsWith(QLatin1Char('['))) {
            words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts); // a synopsis continued
        } else if (line.startsWith(QLatin1String("| `-"))) {
            synopsis = false;
            for (const QString& cell : line.section(QLatin1Char('|'), 1, 1).split(QLatin1Char('`'), Qt::SkipEmptyParts))
                words += cell.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else {
            synopsis = false;
            continue;
        }
        for (int i = 0; i < words.size(); ++i) {
            QString w = words.at(i);
            w.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char(','));
            if (w == QLatin1String("[options]") || w.isEmpty() || !option.match(w).hasMatch())
                continue;
            DocumentedOption o{command, w, false};
            if (i + 1 < words.size()) {
                const QString next = words.at(i + 1);
                o.value = !next.startsWith(QLatin1Char('[')) && !next.startsWith(QLatin1Char('-'))
                    && (next.startsWith(QLatin1Char('"')) || next.at(0).isUpper() || next.at(0).isDigit()
                        || next.at(0).isLower());
            }
            options << o;
        }
    }
    return options;
}

TEST_P(CliDocTest, EveryDocumentedOptionIsAccepted)
{
    const CommandCase& c = GetParam();
    const QString text = section(c.section);
    ASSERT_FALSE(text.isEmpty()) << "docs/cli.md has no section " << c.section;
    for (const DocumentedOption& o : documentedOptions(text)) {
        QStringList args = *c.section ? o.command : QStringList(); // the program's own synopsis names no command
        args << o.name;
        if (o.value)
            args << QStringLiteral("1");
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        if (!*c.section) {
            // A program option: taken, then the help.
            const ProgramRun r = run(args << QStringLiteral("--help"));
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            continue;
        }
        // Refused for what is missing (the document, the file), never for the option.
        const ProgramRun r = run(args);
        EXPECT_FALSE(r.err.contains(QLatin1String("Unknown option"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("Missing value"))) << r.err.toStdString();
    }
}

//! The option names of a help text's "Options:" block.
QStringList helpOptions(const QString& help)
{
    QStringList names;
    const QRegularExpression row(QStringLiteral("^  (?:-[a-z], )?(--[a-z][a-z-]*)"));
    bool inOptions = false;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char(' ')))
            inOptions = line == QLatin1String("Options:");
        const QRegularExpressionMatch m = row.match(line);
        if (inOptions && m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

TEST_P(CliDocTest, EveryOptionOfTheHelpIsDocumented)
{
    const CommandCase& c = GetParam();
    const ProgramRun r = run(c.help);
    const QString text = section(c.section);
    for (const QString& name : helpOptions(r.out + r.err)) {
        if (name == QLatin1String("--help"))
            continue; // every command's, documented once
        const QRegularExpression mention(QRegularExpression::escape(name) + QStringLiteral("[ `,\\]]"));
        EXPECT_TRUE(text.contains(mention))
            << name.toStdString() << " is not in the section " << c.section << " of docs/cli.md";
    }
}

TEST_P(CliDocTest, HelpColumnsNeverRunIntoEachOther)
{
    const ProgramRun r = run(GetParam().help);
    // In each block (Options:, Arguments:, Commands:) the text of the rows
    // starts in one column, at least two spaces after the name; a name too
    // long for it stands alone with its text on the next line.
    int column = -1;
    bool inBlock = false;
    const QStringList lines = (r.out + r.err).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString next = lines.value(i + 1);
        if (!line.startsWith(QLatin1Char(' '))) {
            inBlock = line.endsWith(QLatin1Char(':')) && !line.contains(QLatin1Char(' '));
            column = -1;
            continue;
        }
        if (!inBlock)
            continue;
        if (column < 0) {
            const QRegularExpressionMatch gap = QRegularExpression(QStringLiteral("^  \\S.*?\\S?  +(?=\\S)")).match(line);
            if (!gap.hasMatch())
                continue; // a name alone: the column comes with the next row
            column = gap.capturedLength();
        }
        const bool continued = line.left(column).trimmed().isEmpty() && line.size() > column
            && line.at(column) != QLatin1Char(' ');
        // A name alone has no gap of two spaces, and its text follows on the next line.
        const bool nameAlone = !line.startsWith(QLatin1String("   ")) && !line.trimmed().contains(QLatin1String("  "))
            && next.left(column).trimmed().isEmpty() && next.size() > column && next.at(column) != QLatin1Char(' ');
        const bool row = !line.startsWith(QLatin1String("   ")) && line.size() > column
            && line.mid(column - 2, 2) == QLatin1String("  ") && line.at(column) != QLatin1Char(' ');
        EXPECT_TRUE(continued || row || nameAlone)
            << "the text does not start in column " << column << " of the help of " << GetParam().name << ":\n"
            << line.toStdString();
    }
}

const CommandCase kCommandCases[] = {
    {"global", "", {"--help"}},
    {"board", "board", {"board", "--help"}},
    {"flatDump", "flat dump", {"flat", "--help"}},
    {"mark", "mark", {"mark", "--help"}},
    {"preview", "preview", {"preview", "--help"}},
    {"inspect", "inspect", {"inspect", "--help"}},
    {"encode", "encode", {"encode", "--help"}},
    {"testPrint", "test-print", {"test-print", "--help"}},
    {"history", "history", {"history", "--help"}},
    {"crash", "crash", {"crash", "--help"}},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliDocTest, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& row) { return std::string(row.param.name); });

} // namespace
