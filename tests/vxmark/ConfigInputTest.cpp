// Configuration files as users get them wrong: a board.json or settings.ini
// that is a link to a device or far too large is refused, not read whole; a
// misspelt board backend names the value and no run hangs on a backend that
// marks nothing.
#include "VxmarkProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using VxmarkTest::examplePath;
using VxmarkTest::ProgramRun;

struct ConfigCase
{
    const char* name;
    const char* file;                          //!< in the home folder
    std::function<bool(const QString&)> make;  //!< writes or links the file
    QStringList args;                          //!< after --home HOME; PLATE is the example plate
    int exitCode;
    const char* message;                       //!< on stderr
};

class ConfigInputTest : public ::testing::TestWithParam<ConfigCase>
{
};

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

TEST_P(ConfigInputTest, EndsPromptlyWithAMessageNamingTheProblem)
{
    const ConfigCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString plate = home.filePath(QStringLiteral("plate.vxdoc"));
    ASSERT_TRUE(QFile::copy(examplePath("plate.vxdoc"), plate));
    QFile::setPermissions(plate, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(c.make(home.filePath(QLatin1String(c.file))));
    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("PLATE"), plate);

    QProcess process;
    VxmarkTest::startProgram(process, home.path(), args);
    // Seconds, not the minute of finishProgram: reading a device or waiting
    // for a board that never marks is the fault.
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "vxmark did not end";
    }
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(c.message))) << err.toStdString();
}

const auto linkToZero = [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); };
const auto huge = [](const QString& path) {
    return writeText(path, QByteArray(2 * 1024 * 1024, ' ') + "{}");
};
const QStringList markOnce{"mark", "PLATE", "--count", "1", "--time-factor", "0"};

const ConfigCase kConfigCases[] = {
    {"boardJsonIsADevice", "board.json", linkToZero, {"board"}, 0, "not a regular file"},
    {"boardJsonTooLarge", "board.json", huge, {"board"}, 0, "larger than 1048576 bytes"},
    {"settingsIniIsADevice", "settings.ini", linkToZero, markOnce, 0, "not a regular file"},
    // A misspelt backend: refused naming the file and the value, and nothing
    // is marked on a board the user did not name.
    {"misspeltBackend", "board.json", [](const QString& p) { return writeText(p, R"({"backend": "simm"})"); },
     markOnce, 1, "\"simm\" (unknown board backend; expected one of: sim); nothing is marked."},
    {"upperCaseBackend", "board.json", [](const QString& p) { return writeText(p, R"({"backend": "SIM"})"); },
     markOnce, 1, "board.json: bad value of key \"backend\": \"SIM\" (unknown board backend; expected one of: sim)"},
    {"misspeltBackendForPreview", "board.json", [](const QString& p) { return writeText(p, R"({"backend": "SIM"})"); },
     {"preview", "PLATE"}, 1, "\"SIM\" (unknown board backend; expected one of: sim); nothing is marked."},
    // The recording board of the tests marks nothing: no backend for a run.
    {"recordingBackendInTheFile", "board.json", [](const QString& p) { return writeText(p, R"({"backend": "recording"})"); },
     markOnce, 1, "unknown board backend"},
    // The option overrides the file's backend for this run.
    {"misspeltFileBackendOverridden", "board.json", [](const QString& p) { return writeText(p, R"({"backend": "SIM"})"); },
     QStringList{"--backend", "sim"} + markOnce, 0, "no board until it is corrected"},
    {"nonsenseBackendOption", "unused", [](const QString&) { return true; },
     {"--backend", "nonsense", "mark", "PLATE"}, 2, "unknown backend 'nonsense' (known: sim)"},
    // Test printing counts no marks: refused for mark instead of a run that never ends.
    {"testPrintSetting", "settings.ini", [](const QString& p) { return writeText(p, "[Print]\ntestPrint=true\n"); },
     markOnce, 1, "testPrint=true"},
    {"recordingBackendOption", "unused", [](const QString&) { return true; },
     {"--backend", "recording", "mark", "PLATE"}, 2, "unknown backend 'recording' (known: sim)"},
    // A refused setting is named to the user, not only in the log: the run
    // goes on with the default.
    {"badRecordLimitIsNamed", "settings.ini",
     [](const QString& p) { return writeText(p, "[HistoryRecord]\nrecordCountLimit=abc\n"); }, markOnce, 0,
     "vxmark: warning: Settings::value:: "},
    {"badSwitchIsNamed", "settings.ini", [](const QString& p) { return writeText(p, "[Print]\nenablePrintSave=garbage\n"); },
     markOnce, 0, "[Print] enablePrintSave=garbage is not allowed (true or false); the default true is used."},
};

INSTANTIATE_TEST_SUITE_P(Config, ConfigInputTest, ::testing::ValuesIn(kConfigCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& row) { return std::string(row.param.name); });

} // namespace
