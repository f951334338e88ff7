// The board configuration file: defaults, a good file, bad files, saving.

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "laser/LaserConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Core::ConsoleSingleton;
using Laser::LaserConfig;

// Gives each test the shared LaserConfig in its default state, a directory of its own and a record
// of the console lines. The configuration is a single instance for the whole process, so it is
// reset both before and after a test.
class LaserConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test goes on without
        // a directory to write to.
        ASSERT_TRUE(dir.isValid());
        config()->resetToDefaults();
        // Started after the reset, so that only lines caused by the test itself are counted.
        ConsoleSingleton::instance()->startCapture();
    }
    void TearDown() override
    {
        ConsoleSingleton::instance()->stopCapture();
        config()->resetToDefaults();
    }
    static LaserConfig* config() { return LaserConfig::instance(); }
    // Writes board.json into the test's directory, replacing an earlier one, and returns its path.
    // The file is closed, and so flushed, when f goes out of scope, before the caller can load it.
    QString write(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("board.json"));
        QFile f(path);
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    // Picks the error entries out of the capture, so that lines of other levels do not disturb the
    // counts in the tests.
    QStringList errorLines() const
    {
        QStringList lines;
        for (const auto& entry : ConsoleSingleton::instance()->capturedEntries()) {
            if (entry.first == ConsoleSingleton::Error)
                lines << entry.second;
        }
        return lines;
    }
    // Works out the default state from the class itself, so the tests need no second list of
    // default values. The current state is saved, reset, read and put back. The reset also clears
    // the backend error, so a test that needs that text has to read it before calling this.
    static QJsonObject defaults()
    {
        LaserConfig* c = config();
        const QJsonObject saved = c->toJson();
        c->resetToDefaults();
        const QJsonObject d = c->toJson();
        c->fromJson(saved);
        return d;
    }
    // GoogleTest makes a new fixture object for each test, so each one starts with an empty
    // directory, which is deleted along with its files afterwards.
    QTemporaryDir dir;
};

TEST_F(LaserConfigTest, MissingFileGivesDefaults)
{
    // Moves a value off its default first. Otherwise the test could not tell a load that restores
    // the defaults from one that does nothing.
    config()->setTimeFactor(5.0);
    // A missing file counts as success and logs no error, unlike a file that is there but cannot
    // be used.
    EXPECT_TRUE(config()->load(dir.filePath(QStringLiteral("absent.json"))));
    EXPECT_EQ(config()->backend(), QStringLiteral("sim"));
    EXPECT_DOUBLE_EQ(config()->timeFactor(), 1.0);
    EXPECT_DOUBLE_EQ(config()->laserCalibParams().region(), 100.0);
    EXPECT_EQ(config()->moveToPositionType(), LaserConfig::NoMove);
    EXPECT_FALSE(config()->enableLaserStatus());
    EXPECT_FALSE(config()->hasValidMultiCalib());
    EXPECT_TRUE(errorLines().isEmpty());
}

TEST_F(LaserConfigTest, GoodFileSetsEveryGroup)
{
    const QString path = write(R"({
        "backend": "sim",
        "timeFactor": 0,
        "enableLaserStatus": true,
        "hasValidMultiCalib": true,
        "moveToPositionType": 2,
        "moveToFixedXPosition": -12.5,
        "moveToFixedYPosition": 30,
        "laserCalib": {"region": 160},
        "infraredCalib": {"speed": 2500},
        "laserDriver": {"driverType": 4, "analogParams": {"enableSlowPowerCtrl": true}},
        "ioConfig": {"laserReady": {"port": 6}, "keyPressStartMarkMode": 1, "laserReadyIgnore": 40}
    })");
    ASSERT_TRUE(config()->load(path));
    EXPECT_EQ(config()->backend(), QStringLiteral("sim"));
    // Zero is the lowest time factor accepted; the table of bad files has -1 as refused.
    EXPECT_DOUBLE_EQ(config()->timeFactor(), 0.0);
    EXPECT_TRUE(config()->enableLaserStatus());
    EXPECT_TRUE(config()->hasValidMultiCalib());
    EXPECT_EQ(config()->moveToPositionType(), LaserConfig::MoveToFixedPosition);
    EXPECT_DOUBLE_EQ(config()->moveToFixedXPosition(), -12.5);
    EXPECT_DOUBLE_EQ(config()->moveToFixedYPosition(), 30.0);
    EXPECT_DOUBLE_EQ(config()->laserCalibParams().region(), 160.0);
    EXPECT_EQ(config()->infraredCalibParams().speed(), 2500);
    EXPECT_EQ(config()->laserDriverParams().driverType(), 4);
    EXPECT_TRUE(config()->laserDriverParams().analogParams().enableSlowPowerCtrl());
    EXPECT_EQ(config()->ioConfigParams().laserReady().port(), 6);
    EXPECT_EQ(config()->ioConfigParams().keyPressStartMarkMode(), 1);
    EXPECT_EQ(config()->ioConfigParams().laserReadyIgnore(), 40);
    EXPECT_TRUE(errorLines().isEmpty());
}

TEST_F(LaserConfigTest, ExampleFileLoads)
{
    // Needs VX_SOURCE_DIR in the environment. If it is unset, the path becomes relative to the
    // working directory, and the check on the next line reports the path that was tried.
    const QString example = QDir(QString::fromLocal8Bit(qgetenv("VX_SOURCE_DIR"))).filePath(QStringLiteral("examples/board.json"));
    ASSERT_TRUE(QFile::exists(example)) << qPrintable(example);
    EXPECT_TRUE(config()->load(example));
    EXPECT_TRUE(errorLines().isEmpty()) << qPrintable(errorLines().join('\n'));
}

// A file that load() must refuse, with the texts its error line has to contain. Shared by the
// table of bad values and the table of bad backends, which are run by different tests.
struct BadFileCase
{
    const char* name;
    const char* content; // file content; good values before the bad one must not survive
    const char* key;     // text the error line names (key, or the JSON problem)
    const char* value;   // the bad value as it appears in the line
};

class LaserConfigBadFileTest : public LaserConfigTest, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(LaserConfigBadFileTest, OneErrorLineAndDefaultsKept)
{
    const BadFileCase& c = GetParam();
    const QString path = write(c.content);
    config()->setTimeFactor(7.0); // an earlier override is dropped as well
    EXPECT_FALSE(config()->load(path));
    const QStringList lines = errorLines();
    // Exactly one line per bad file. The assertion also guards the calls of first() below, which
    // need a list that is not empty.
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.first().contains(path)) << qPrintable(lines.first());
    EXPECT_TRUE(lines.first().contains(QString::fromUtf8(c.key))) << qPrintable(lines.first());
    EXPECT_TRUE(lines.first().contains(QString::fromUtf8(c.value))) << qPrintable(lines.first());
    // Compares the complete state and not just the bad key. In "wrongType" enableLaserStatus is
    // read as true before "fast" is met, and it must not stay set.
    EXPECT_EQ(config()->toJson(), defaults());
}

// Keys are expected in quotes and with their full path, such as "laserCalib.region", so that a
// nested value can be found in the file. A bad value appears as written in JSON: "fast" with its
// quotes, 0 and true without.
const BadFileCase kBadFiles[] = {
    // cut off in the middle
    {"brokenJson", R"({"enableLaserStatus": true, "timeFactor": )", "not valid JSON", "offset"},
    // the top level must be an object
    {"topLevelArray", R"([1, 2])", "not a JSON object", ""},
    // a string where a number belongs
    {"wrongType", R"({"enableLaserStatus": true, "timeFactor": "fast"})", "\"timeFactor\"", "\"fast\""},
    // a field size of 0 mm
    {"outOfRange", R"({"enableLaserStatus": true, "laserCalib": {"region": 0}})", "\"laserCalib.region\"", "0"},
    // park position types are 0, 1 and 2
    {"badChoice", R"({"moveToPositionType": 3})", "\"moveToPositionType\"", "3"},
    // nested wrong type, reported with its full path
    {"nestedWrongType", R"({"laserDriver": {"fiberParams": {"minPwmFrequency": true}}})",
     "\"laserDriver.fiberParams.minPwmFrequency\"", "true"},
    // a misspelt key is not silently ignored
    {"unknownKey", R"({"backnd": "sim"})", "\"backnd\"", "\"sim\""},
    // a negative time factor
    {"negativeTimeFactor", R"({"timeFactor": -1})", "\"timeFactor\"", "-1"},
};

INSTANTIATE_TEST_SUITE_P(BadFiles, LaserConfigBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase>& row) { return row.param.name; });

// A backend that does not exist is no bad value with defaults that mark on
// the simulated board: the error names the file, the value and the known
// backends, and stays until a known backend is set.
class LaserConfigBadBackendTest : public LaserConfigTest, public ::testing::WithParamInterface<BadFileCase>
{
};

// Follows the backend error through its life: set by a failed load, cleared by a known backend,
// set again by a second load and cleared by a reset.
TEST_P(LaserConfigBadBackendTest, NoBoardUntilAKnownBackendIsSet)
{
    const BadFileCase& c = GetParam();
    const QString path = write(c.content);
    EXPECT_FALSE(config()->load(path));
    const QStringList lines = errorLines();
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join('\n'));
    // The line for a bad value may say that defaults are kept. Here that would mislead, because
    // the default backend is not used in place of the unknown one.
    EXPECT_FALSE(lines.first().contains(QStringLiteral("defaults kept"))) << qPrintable(lines.first());
    // Copied before defaults() is called further down, as the reset in there clears it.
    const QString error = config()->backendError();
    // Each part has to be in the console line and in backendError(), so that whoever reads only
    // one of them still learns the file, the value and the choices.
    for (const QString& part : {path, QString::fromUtf8(c.key), QString::fromUtf8(c.value),
                                QStringLiteral("expected one of: sim")}) {
        EXPECT_TRUE(lines.first().contains(part)) << qPrintable(lines.first()) << " lacks " << qPrintable(part);
        EXPECT_TRUE(error.contains(part)) << qPrintable(error) << " lacks " << qPrintable(part);
    }
    EXPECT_EQ(config()->toJson(), defaults());

    config()->setBackend(QStringLiteral("sim")); // an override that exists
    EXPECT_TRUE(config()->backendError().isEmpty());
    // Loaded again only to bring the error back, so that the reset below has something to clear.
    EXPECT_FALSE(config()->load(path));
    config()->resetToDefaults();
    EXPECT_TRUE(config()->backendError().isEmpty());
}

// Names are compared exactly, so "SIM" is as unknown as "simm". The number 5 shows that a value of
// the wrong type takes this path as well, and not that of the ordinary bad values.
const BadFileCase kBadBackends[] = {
    // a misspelt backend, names are case-sensitive, the test double is no backend
    {"unknownBackend", R"({"backend": "simm"})", "\"backend\"", "\"simm\""},
    {"upperCaseBackend", R"({"backend": "SIM"})", "\"backend\"", "\"SIM\""},
    {"recordingBackend", R"({"backend": "recording"})", "\"backend\"", "\"recording\""},
    // the backend needs a name
    {"emptyBackend", R"({"backend": ""})", "\"backend\"", "\"\""},
    {"backendNotAString", R"({"backend": 5})", "\"backend\"", "5"},
};

INSTANTIATE_TEST_SUITE_P(BadBackends, LaserConfigBadBackendTest, ::testing::ValuesIn(kBadBackends),
                         [](const ::testing::TestParamInfo<BadFileCase>& row) { return row.param.name; });

TEST_F(LaserConfigTest, SetBackendOfNoBackendIsAnError)
{
    // The setter returns nothing, so a wrong name is only seen through backendError(). No file is
    // involved, and the text is therefore shorter than the one after a load.
    config()->setBackend(QStringLiteral("nonsense"));
    EXPECT_EQ(config()->backendError(), QStringLiteral("unknown board backend \"nonsense\" (known: sim)"));
}

TEST_F(LaserConfigTest, SaveAndReloadFromHome)
{
    // The home directory decides where filePath() points. Setting it to the temporary directory
    // keeps save() and reload() away from a real configuration.
    Core::Settings::setHomeDir(dir.path());
    EXPECT_EQ(config()->filePath(), dir.filePath(QStringLiteral("board.json")));
    EXPECT_TRUE(config()->reload()); // no file yet

    Laser::LaserCalibratParams calib;
    calib.setRegion(175.0);
    config()->setLaserCalibParams(calib);
    config()->setTimeFactor(2.5);
    config()->setMoveToPositionType(LaserConfig::MoveToOrigin);
    config()->setHasValidMultiCalib(true);
    // Taken before saving, as the state that the reload has to bring back.
    const QJsonObject saved = config()->toJson();
    ASSERT_TRUE(config()->save());
    // The saved file must be the only one in the directory, so nothing temporary may be left
    // behind by save().
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList{QStringLiteral("board.json")});

    // Without this reset the comparison below would hold even if reload() read nothing.
    config()->resetToDefaults();
    ASSERT_TRUE(config()->reload());
    EXPECT_EQ(config()->toJson(), saved);
    // Checked directly as well: if toJson() left the region out, both JSON objects would still be
    // equal.
    EXPECT_DOUBLE_EQ(config()->laserCalibParams().region(), 175.0);
    EXPECT_TRUE(errorLines().isEmpty());
}

// Differs from load(): a failed fromJson() leaves the current values in place, while a failed
// load() goes back to the defaults.
TEST_F(LaserConfigTest, FromJsonLeavesValuesOnError)
{
    // The default is false, so finding true at the end shows that the values were neither reset
    // nor replaced.
    config()->setEnableLaserStatus(true);
    Laser::JsonError error;
    EXPECT_FALSE(config()->fromJson(QJsonDocument::fromJson(R"({"hasValidMultiCalib": true, "timeFactor": "x"})").object(),
                                    &error));
    // The error object carries the bare key, without the quotes that the console line puts around
    // it.
    EXPECT_EQ(error.key(), QStringLiteral("timeFactor"));
    EXPECT_TRUE(config()->enableLaserStatus());
    // This value was good but shared an object with a bad one, so it must not be applied:
    // fromJson() takes all of the object or none of it.
    EXPECT_FALSE(config()->hasValidMultiCalib());
}

} // namespace
