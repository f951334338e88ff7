// Documents that would load and mark nothing or something else than written
// are refused by inspect and mark with the file and the place; nothing is marked.
#include "VxmarkProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each case puts one entity object into a small document, writes it to a temporary directory and
// hands it to the inspect and mark commands as separate program runs. Both must exit with 1 and
// give the same place and reason on stderr, and mark must not report a first mark on stdout. The
// table covers a syntax error, two errors in single fields and a rule on the document as a whole.
struct CommandCase
{
    const char* name;
    const char* entities;
    const char* message; //!< after "DOC: " in the refusal
};

class DocumentInputCommand : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(DocumentInputCommand, InspectAndMarkRefuseWithThePlace)
{
    const CommandCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString doc = home.filePath(QStringLiteral("in.vxdoc"));
    {
        // The inner scope destroys the QFile, which flushes and closes it before the program opens
        // the same path.
        QFile file(doc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("{\"format\": \"vxdoc\", \"version\": 1, \"layers\": [{\"id\": 1}],\n\"entities\": [") + c.entities
                   + "]}");
    }
    const QString expected = QStringLiteral("in.vxdoc: ") + QLatin1String(c.message);
    const VxmarkTest::ProgramRun inspect = VxmarkTest::runProgram(home.path(), {QStringLiteral("inspect"), doc});
    EXPECT_EQ(inspect.exitCode, 1);
    EXPECT_TRUE(inspect.err.contains(expected)) << inspect.err.toStdString();
    const VxmarkTest::ProgramRun mark = VxmarkTest::runProgram(
        home.path(), {QStringLiteral("mark"), doc, QStringLiteral("--count"), QStringLiteral("1"),
                      QStringLiteral("--time-factor"), QStringLiteral("0")});
    EXPECT_EQ(mark.exitCode, 1);
    EXPECT_TRUE(mark.err.contains(expected)) << mark.err.toStdString();
    // Exit code 1 alone would also fit a run that marked once and then stopped.
    EXPECT_FALSE(mark.out.contains(QLatin1String("mark 1"))) << mark.out.toStdString();
}

// Column 74 counts from 1 on the document's second line: 13 characters for "entities": [ and then
// the 4 of [4.,0] as the 61st of the entity. Syntax errors are placed by line and column, the
// others by a path whose indices count from 0.
const CommandCase kCommandCases[] = {
    {"numberWithATrailingPoint", R"({"kind": "path", "id": 2, "layer": 1, "polylines": [[[0,0],[4.,0]]]})",
     "line 2, column 74: broken JSON: illegal number"},
    {"dateFormatOfOtherLetters",
     R"({"kind": "text", "id": 2, "layer": 1, "segments": [{"type": "date", "format": "YYYY-MM-DD"}]})",
     "entities[0].segments[0].format: 'Y' at position 1 is not a format letter"},
    {"serialCurrentBeforeStart",
     R"({"kind": "text", "id": 2, "layer": 1, "segments": [{"type": "serial", "start": 100, "current": 7}]})",
     "entities[0].segments[0].current: current lies before start 100"},
    {"onlyDelays", R"({"kind": "delay", "id": 2, "layer": 1, "ms": 10})", "entities: nothing but delays would print"},
};

INSTANTIATE_TEST_SUITE_P(Refused, DocumentInputCommand, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& row) { return std::string(row.param.name); });

} // namespace
