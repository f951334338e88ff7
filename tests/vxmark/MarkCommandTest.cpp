// vxmark mark and vxmark preview run as a user runs them, on the simulated
// board: marks with advancing serials saved in the document, refusals with
// their code and meaning, a clean stop on Ctrl+C, and the red light rendered.
#include "VxmarkProcess.h"

#include "print/terminal/PrintErr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using VxmarkTest::examplePath;
using VxmarkTest::ProgramRun;
using VxmarkTest::programPath;

// A file that cannot be opened or parsed gives an empty object, so the readers below fall back to
// their defaults and the test fails on a value instead of crashing.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The serial segment of the plate's text (entity 1) or code (entity 2).
QJsonObject serialSegment(const QJsonObject& document, int entity)
{
    // Segment 1 is the serial because a fixed text stands before it. A missing key or index gives
    // an undefined value and in the end an empty object, so the chain needs no checks.
    return document.value(QStringLiteral("entities")).toArray().at(entity).toObject().value(QStringLiteral("segments")).toArray().at(1).toObject();
}

int serialCurrent(const QJsonObject& document, int entity)
{
    // The default of -1 stands for "no serial there" and differs from every serial the tests
    // expect.
    return serialSegment(document, entity).value(QStringLiteral("current")).toInt(-1);
}

struct PixelCount
{
    int red = 0;
    int dark = 0;
};

// An image that cannot be loaded has no rows, so both counts stay 0. A check that a colour is
// absent therefore needs another that something was drawn.
PixelCount countPixels(const QString& path)
{
    PixelCount count;
    const QImage image(path);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Light background and blended edge pixels fall in neither class: (200, 40, 40) counts
            // as red, (40, 40, 40) as dark, and (150, 40, 40) as nothing.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++count.red;
            else if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                ++count.dark;
        }
    }
    return count;
}

class MarkCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Checked here so that a program that was not built gives one clear message instead of a
        // start failure in each test.
        ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the vxmark target first: " << programPath().toStdString();
        ASSERT_TRUE(QFile::copy(examplePath("plate.vxdoc"), plate())) << examplePath("plate.vxdoc").toStdString();
        // QFile::copy takes over the permissions of the source, which may be read-only, while the
        // runs save into this copy and some tests rewrite it.
        QFile::setPermissions(plate(), QFile::ReadOwner | QFile::WriteOwner);
    }

    QString plate() const { return home.filePath(QStringLiteral("plate.vxdoc")); }

    // For tests that act while the program runs: start it, read stdout as it comes, then call
    // finish. What was already read is no longer in the process, so such a test puts it in front
    // of the finished output before checking the whole.
    void startProgram(QProcess& process, const QStringList& args) { VxmarkTest::startProgram(process, home.path(), args); }
    static ProgramRun finish(QProcess& process) { return VxmarkTest::finishProgram(process); }
    // For tests that need no contact with the running program: starts it and returns when it has
    // ended.
    ProgramRun run(const QStringList& args) { return VxmarkTest::runProgram(home.path(), args); }

    //! Rewrites the plate: edit changes the parsed JSON.
    void editPlate(const std::function<void(QJsonObject&)>& edit)
    {
        QJsonObject json = readJson(plate());
        edit(json);
        QFile file(plate());
        // A failure here returns only from this function, not from the test that called it. The
        // file is closed on return, before the program reads it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json).toJson());
    }

    // A new directory for each test, removed with the fixture, so saved serials and pictures never
    // pass from one test to the next.
    QTemporaryDir home;
};

// --- twenty marks ------------------------------------------------------------

struct MarkRunCase
{
    const char* name;
    QStringList args; //!< after "mark PLATE --count 20"
};

class MarkRunTest : public MarkCommandTest, public ::testing::WithParamInterface<MarkRunCase>
{
};

TEST_P(MarkRunTest, TwentyMarksAdvanceTheSavedSerialByTwenty)
{
    // Read before the run, because the run saves its progress into the same file.
    const QJsonObject before = readJson(plate());
    // Nothing in the test creates the folder "out", so the run has to make it for the picture.
    const QString png = home.filePath(QStringLiteral("out/plate.png"));
    const ProgramRun r = run(QStringList{QStringLiteral("mark"), plate(), QStringLiteral("--count"), QStringLiteral("20"),
                                         QStringLiteral("--render"), png}
                             + GetParam().args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();

    // Each mark's contents on its own line, first and last included.
    for (const char* line : {"mark 1: SN 0001 | SN0001\n", "mark 20: SN 0020 | SN0020\n"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << " missing in\n" << r.out.toStdString();
    // The run must end at its count: a document that was merely marked often enough would pass the
    // line checks above.
    EXPECT_FALSE(r.out.contains(QLatin1String("mark 21"))) << r.out.toStdString();
    for (const char* line : {"marks 20/20  elapsed ", "summary: 20 of 20 marks in ", "board waited for data: ",
                             "pieces sent: 20 (refused 0), format errors: 0"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << " missing in\n" << r.out.toStdString();

    // Saved with the serial of the next mark and the marks made; the run's overrides are not.
    const QJsonObject after = readJson(plate());
    // Marks 1 to 20 show 0001 to 0020, so a current of 1 becomes 21. Text and code hold separate
    // serial segments, and both have to move on together.
    EXPECT_EQ(serialCurrent(after, 1), serialCurrent(before, 1) + 20);
    EXPECT_EQ(serialCurrent(after, 2), serialCurrent(before, 2) + 20);
    // QJsonObject hands out copies, so the nested object is taken out, changed and inserted again.
    // With the finished count put back to 0, everything else must equal the old settings; a saved
    // --count or --start-mode would show up as a difference.
    QJsonObject settingsAfter = after.value(QStringLiteral("document")).toObject();
    QJsonObject countAfter = settingsAfter.value(QStringLiteral("printCount")).toObject();
    EXPECT_EQ(countAfter.value(QStringLiteral("finishedCount")).toInt(), 20);
    countAfter.insert(QStringLiteral("finishedCount"), 0);
    settingsAfter.insert(QStringLiteral("printCount"), countAfter);
    EXPECT_EQ(settingsAfter, before.value(QStringLiteral("document")).toObject());

    const PixelCount pixels = countPixels(png);
    // Marks are drawn dark and the red light red, so a marking run must leave much of the first
    // and none of the second.
    EXPECT_GT(pixels.dark, 500) << "nothing marked in " << png.toStdString();
    EXPECT_EQ(pixels.red, 0);
}

// Must stand above its INSTANTIATE line: the lists are built during static initialisation, in the
// order of the file, and ValuesIn reads them there.
const MarkRunCase kMarkRunCases[] = {
    // The document's start mode 0: the board marks each copy as it arrives,
    // instantly (the first mark may finish before the controller reports printing).
    {"documentStartMode", {"--time-factor", "0"}},
    // Start mode 1 for this run only: each mark waits for an injected trigger.
    {"triggeredStartMode", {"--start-mode", "1", "--trigger-every", "1", "--time-factor", "0"}},
};

INSTANTIATE_TEST_SUITE_P(Mark, MarkRunTest, ::testing::ValuesIn(kMarkRunCases),
                         [](const ::testing::TestParamInfo<MarkRunCase>& row) { return row.param.name; });

// --- refusals and bad input --------------------------------------------------

enum class Plate { Good, AllLayersClosed, SerialAtItsEnd };

// A case changes the plate, runs one command line and compares the exit code and some fragments of
// the output. An empty fragment list checks nothing on that stream.
struct RefusalCase
{
    const char* name;
    Plate plate;
    QStringList args;     //!< PLATE, HOME and SOURCE stand for the plate, the home and the sources
    int exitCode;
    QStringList err;      //!< fragments expected on stderr
    QStringList out;      //!< fragments expected on stdout
};

class MarkRefusalTest : public MarkCommandTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Builds the whole line from the same describe() text and number as the error itself, so the cases
// need no copy of the wording. The newline at the end makes sure that nothing follows the code.
QString meaning(Print::PrintErr::Err err)
{
    return QStringLiteral("vxmark: %1 (code %2)\n").arg(QLatin1String(Print::PrintErr::describe(err))).arg(int(err));
}

TEST_P(MarkRefusalTest, EndsWithTheReasonAndAnExitCode)
{
    const RefusalCase& c = GetParam();
    if (c.plate == Plate::AllLayersClosed) {
        editPlate([](QJsonObject& json) {
            // Layers and objects are copies, so each changed layer is put back into the array and
            // the array back into the document; leaving out either step would leave the layers
            // open.
            QJsonArray layers = json.value(QStringLiteral("layers")).toArray();
            for (int i = 0; i < layers.size(); ++i) {
                QJsonObject layer = layers.at(i).toObject();
                layer.insert(QStringLiteral("closeMark"), true);
                layers.replace(i, layer);
            }
            json.insert(QStringLiteral("layers"), layers);
        });
    } else if (c.plate == Plate::SerialAtItsEnd) {
        editPlate([](QJsonObject& json) {
            QJsonArray entities = json.value(QStringLiteral("entities")).toArray();
            // The text and the code both go to their last serial, so that they still show the same
            // number in the one mark that is made.
            for (int e : {1, 2}) {
                QJsonObject entity = entities.at(e).toObject();
                QJsonArray segments = entity.value(QStringLiteral("segments")).toArray();
                QJsonObject serial = segments.at(1).toObject();
                // With current at the end value, 9999, the first mark is still valid and the step
                // after it has nowhere to go. That places the failure between marks 1 and 2.
                serial.insert(QStringLiteral("current"), serial.value(QStringLiteral("end")));
                segments.replace(1, serial);
                entity.insert(QStringLiteral("segments"), segments);
                entities.replace(e, entity);
            }
            json.insert(QStringLiteral("entities"), entities);
        });
    }
    QStringList args = c.args;
    // The words are replaced wherever they occur inside an argument, so "HOME/none.vxdoc" becomes
    // a path in the temporary directory. No other argument of a case may contain PLATE, HOME or
    // SOURCE in capitals.
    args.replaceInStrings(QStringLiteral("PLATE"), plate());
    args.replaceInStrings(QStringLiteral("HOME"), home.path());
    // The environment has to provide VX_SOURCE_DIR; without it the path would start at the root
    // and the case would fail on a missing file.
    args.replaceInStrings(QStringLiteral("SOURCE"), qEnvironmentVariable("VX_SOURCE_DIR"));
    const ProgramRun r = run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    for (const QString& f : c.err)
        EXPECT_TRUE(r.err.contains(f)) << "stderr lacks '" << f.toStdString() << "':\n" << r.err.toStdString();
    for (const QString& f : c.out)
        EXPECT_TRUE(r.out.contains(f)) << "stdout lacks '" << f.toStdString() << "':\n" << r.out.toStdString();
}

// Exit code 2 means that the command line was wrong, and 1 that the document or the run failed.
// meaning() is called while this table is built, during static initialisation, so it must not
// depend on anything set up in main.
const RefusalCase kRefusalCases[] = {
    // Every entity on a closed layer: refused at the start, nothing marked.
    {"allLayersClosed", Plate::AllLayersClosed, {"mark", "PLATE", "--time-factor", "0"}, 1,
     {meaning(Print::PrintErr::NoPrintObject)}, {}},
    // The last serial is marked, then the update to the next one fails.
    {"serialAtItsEnd", Plate::SerialAtItsEnd, {"mark", "PLATE", "--count", "3", "--time-factor", "0.02"}, 1,
     {meaning(Print::PrintErr::DataUpdateErr1)}, {"mark 1: SN 9999 | SN9999", "summary: 1 of 3 marks"}},
    {"previewAllLayersClosed", Plate::AllLayersClosed, {"preview", "PLATE"}, 1,
     {meaning(Print::PrintErr::NoPrintObject)}, {}},
    {"missingDocument", Plate::Good, {"mark", "HOME/none.vxdoc"}, 1, {"vxmark: no such document: ", "none.vxdoc"}, {}},
    // The reader's message names the file and the place.
    {"notADocument", Plate::Good, {"mark", "SOURCE/examples/board.json"}, 1,
     {"board.json: format: required field is missing"}, {}},
    {"missingDoc", Plate::Good, {"mark"}, 2, {"missing DOC", "Usage: vxmark [options] mark DOC"}, {}},
    {"countNotANumber", Plate::Good, {"mark", "PLATE", "--count", "many"}, 2, {"--count wants a whole number", "'many'"}, {}},
    {"negativeCount", Plate::Good, {"mark", "PLATE", "--count", "-1"}, 2, {"--count wants a whole number"}, {}},
    {"startModeThree", Plate::Good, {"mark", "PLATE", "--start-mode", "3"}, 2, {"--start-mode wants 0, 1, 2 or 4"}, {}},
    {"zeroTriggerPeriod", Plate::Good, {"mark", "PLATE", "--trigger-every", "0"}, 2, {"--trigger-every wants"}, {}},
    {"negativeTimeFactor", Plate::Good, {"mark", "PLATE", "--time-factor", "-2"}, 2, {"--time-factor wants a number"}, {}},
    {"unknownOption", Plate::Good, {"mark", "PLATE", "--colour", "red"}, 2, {"Unknown option 'colour'"}, {}},
    {"previewUnknownMode", Plate::Good, {"preview", "PLATE", "--mode", "spiral"}, 2, {"--mode wants frame or path"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Mark, MarkRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& row) { return row.param.name; });

TEST_F(MarkCommandTest, UnreadableDocumentIsReportedWithTheReadersMessageAndLeftAlone)
{
    QFile file(plate());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"format": "vxdoc", "layers": [], "entities": []})");
    // The QFile lives until the end of the test, so it is closed by hand; otherwise the program
    // could find a file whose text is still in the buffer.
    file.close();
    const ProgramRun r = run({QStringLiteral("mark"), plate()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("version: required field is missing"))) << r.err.toStdString();
    // The version is still missing, so the failed run did not write a completed document over the
    // user's file.
    EXPECT_EQ(readJson(plate()).value(QStringLiteral("version")), QJsonValue(QJsonValue::Undefined));
}

// --- stops from outside: Ctrl+C, stop key, forbid input --------------------

struct StopCase
{
    const char* name;
    const char* keys;     //!< written to stdin after the second mark; null: SIGINT instead
    int exitCode;
    const char* message;  //!< on stderr, with the number of marks made
};

class MarkStopTest : public MarkCommandTest, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(MarkStopTest, StopsCleanlyAndSavesTheSerialOfTheMarksMade)
{
    const StopCase& c = GetParam();
    // Taken before the start, as the expected serial is counted from here.
    const int before = serialCurrent(readJson(plate()), 1);
    QProcess process;
    // Count 0 sets no limit, so the run goes on until the stop under test ends it. The small time
    // factor gives the marks some duration, so the stop arrives among them.
    startProgram(process, {QStringLiteral("mark"), plate(), QStringLiteral("--count"), QStringLiteral("0"),
                           QStringLiteral("--keys"), QStringLiteral("--time-factor"), QStringLiteral("0.02")});
    ASSERT_TRUE(process.waitForStarted());
    QString out;
    // Output may arrive in pieces, so it is collected until the line is complete enough to find. A
    // program that ends early leaves the loop, and the check after it reports what was printed.
    while (!out.contains(QLatin1String("mark 2:")) && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    ASSERT_TRUE(out.contains(QLatin1String("mark 2:"))) << out.toStdString();
    // Keys go through stdin, which --keys makes the program read; the interrupt is a real signal
    // to the process, as Ctrl+C in a terminal would send.
    if (c.keys)
        process.write(c.keys);
    else
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ProgramRun r = finish(process);
    r.out.prepend(out);

    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    const QRegularExpressionMatch match = QRegularExpression(QLatin1String(c.message)).match(r.err);
    // Must hold before the number is taken: without a match, captured(1) would be empty and count
    // as 0 marks.
    ASSERT_TRUE(match.hasMatch()) << r.err.toStdString();
    const int marks = match.captured(1).toInt();
    // More marks may finish between reading "mark 2:" and the stop, so the exact number is not
    // known here. It is taken from the message and then has to agree with the summary and the
    // saved serial.
    EXPECT_GE(marks, 2);
    EXPECT_TRUE(r.out.contains(QStringLiteral("summary: %1 marks in ").arg(marks))) << r.out.toStdString();
    // The saved serial is that of the next mark: starting from 1, a stop after 5 marks leaves 6. A
    // lower value would repeat a serial and a higher one would skip it.
    EXPECT_EQ(serialCurrent(readJson(plate()), 1), before + marks);
}

// 130 is 128 plus the number of SIGINT, 2, as shells report an interrupt. The two other stops end
// with 1. Each pattern has one group, the number of marks, which the test reads.
const StopCase kStopCases[] = {
    {"interrupt", nullptr, 130, "interrupted after (\\d+) marks"},
    {"stopKey", "x", 1, "the print stopped after (\\d+) marks"},
    {"forbidInput", "f", 1, "the print stopped after (\\d+) marks"},
};

INSTANTIATE_TEST_SUITE_P(Mark, MarkStopTest, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& row) { return row.param.name; });

TEST_F(MarkCommandTest, TriggerKeysStartTheMarksOfStartModeOne)
{
    QProcess process;
    startProgram(process, {QStringLiteral("mark"), plate(), QStringLiteral("--count"), QStringLiteral("3"),
                           QStringLiteral("--start-mode"), QStringLiteral("1"), QStringLiteral("--keys"),
                           QStringLiteral("--time-factor"), QStringLiteral("0")});
    ASSERT_TRUE(process.waitForStarted());
    QString out;
    // The keys are sent only after the program has announced them, so that the triggers meet a run
    // that is ready for them.
    while (!out.contains(QLatin1String("keys: t trigger")) && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    EXPECT_TRUE(out.contains(QLatin1String("waiting for a trigger before each mark"))) << out.toStdString();
    // One trigger for each of the three marks. With fewer the run would keep waiting, as start
    // mode 1 marks nothing without one.
    process.write("ttt");
    ProgramRun r = finish(process);
    r.out.prepend(out);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("mark 3: SN 0003 | SN0003\n"))) << r.out.toStdString();
    // Three marks from serial 1 leave 4 for the next, here read from the code instead of the text.
    EXPECT_EQ(serialCurrent(readJson(plate()), 2), 4);
}

// --- the finished count -----------------------------------------------------

struct FinishedCountRow
{
    const char* name;
    const char* example; //!< the document marked
};

class FinishedCountTest : public MarkCommandTest, public ::testing::WithParamInterface<FinishedCountRow>
{
};

// The document keeps the marks of every run, with variable data or without.
TEST_P(FinishedCountTest, EachRunAddsItsMarksToTheDocument)
{
    const QString document = home.filePath(QStringLiteral("counted.vxdoc"));
    ASSERT_TRUE(QFile::copy(examplePath(GetParam().example), document));
    QFile::setPermissions(document, QFile::ReadOwner | QFile::WriteOwner);
    // Both runs use start mode 0, so each mark starts as its data arrives, whatever mode the
    // example was saved with.
    const QStringList once{QStringLiteral("--start-mode"), QStringLiteral("0"), QStringLiteral("--time-factor"),
                           QStringLiteral("0")};
    ProgramRun r = run(QStringList{QStringLiteral("mark"), document, QStringLiteral("--count"), QStringLiteral("3")} + once);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Reads the file anew at each call, so the same lambda shows the count after the first and
    // after the second run. A missing count gives -1.
    const auto finished = [&] {
        return readJson(document).value(QStringLiteral("document")).toObject().value(QStringLiteral("printCount")).toObject()
            .value(QStringLiteral("finishedCount")).toInt(-1);
    };
    EXPECT_EQ(finished(), 3);
    r = run(QStringList{QStringLiteral("mark"), document, QStringLiteral("--count"), QStringLiteral("2")} + once);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 3 + 2 = 5: the second run adds to the saved count. If it started again from zero, the file
    // would say 2.
    EXPECT_EQ(finished(), 5);
}

INSTANTIATE_TEST_SUITE_P(Mark, FinishedCountTest,
                         ::testing::Values(FinishedCountRow{"serialPlate", "plate.vxdoc"},
                                           FinishedCountRow{"withoutVariableData", "groups-and-layers.vxdoc"}),
                         [](const ::testing::TestParamInfo<FinishedCountRow>& row) { return std::string(row.param.name); });

// --- red light ---------------------------------------------------------------

class PreviewCommandTest : public MarkCommandTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(PreviewCommandTest, RendersTheRedLightAndMarksNothing)
{
    const QString png = home.filePath(QStringLiteral("preview.png"));
    // Keeps the exact bytes from before the run, so the comparison at the end also notices a save
    // that changes only the layout of the JSON.
    const QByteArray document = [this] {
        QFile f(plate());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const ProgramRun r = run({QStringLiteral("preview"), plate(), QStringLiteral("--mode"), QLatin1String(GetParam()),
                              QStringLiteral("--render"), png});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("red light on (%1 mode)").arg(QLatin1String(GetParam()))));
    const PixelCount pixels = countPixels(png);
    // A picture that is missing or empty has no red pixels and fails here, which gives the check
    // for zero dark pixels its meaning.
    EXPECT_GT(pixels.red, 200) << "no red-light trace in " << png.toStdString();
    EXPECT_EQ(pixels.dark, 0) << "the preview marked";
    QFile after(plate());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), document) << "the preview changed the document";
}

INSTANTIATE_TEST_SUITE_P(Preview, PreviewCommandTest, ::testing::Values("frame", "path"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

TEST_F(MarkCommandTest, PathPreviewTracesMoreThanTheFrame)
{
    // The frame is the rectangle around the plate; the path mode traces the
    // border, the letters and the code, so it lights more of the field.
    int red[2] = {0, 0};
    // Same order as red: index 0 is the frame, 1 the path.
    const char* modes[2] = {"frame", "path"};
    for (int i = 0; i < 2; ++i) {
        const QString png = home.filePath(QStringLiteral("%1.png").arg(QLatin1String(modes[i])));
        // Both over the whole field: the default region would fit the frame to the image.
        const ProgramRun r = run({QStringLiteral("preview"), plate(), QStringLiteral("--mode"), QLatin1String(modes[i]),
                                  QStringLiteral("--render"), png, QStringLiteral("--render-region"),
                                  QStringLiteral("-50,-50,50,50")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        red[i] = countPixels(png).red;
    }
    // Asks for more than double, so a small difference in how lines are drawn cannot pass for the
    // longer path.
    EXPECT_GT(red[1], red[0] * 2);
}

} // namespace

// --- run options stay out of the file ----------------------------------------

TEST_F(MarkCommandTest, RunOptionsNeverReachTheFileOfADocumentWithGroups)
{
    // Groups split for printing once the run starts; the file must keep the
    // document's own count and start mode while the run is on (a kill then
    // leaves the file as it was) and after it.
    const QString groups = home.filePath(QStringLiteral("groups.vxdoc"));
    ASSERT_TRUE(QFile::copy(examplePath("groups-and-layers.vxdoc"), groups));
    QFile::setPermissions(groups, QFile::ReadOwner | QFile::WriteOwner);
    // The settings as they were before the run; the file itself is read again for each later
    // check.
    const QJsonObject settings = readJson(groups).value(QStringLiteral("document")).toObject();
    const auto fileSettings = [&] { return readJson(groups).value(QStringLiteral("document")).toObject(); };
    const auto total = [](const QJsonObject& s) {
        return s.value(QStringLiteral("printCount")).toObject().value(QStringLiteral("total")).toInt(-1);
    };
    const auto startMode = [](const QJsonObject& s) {
        return s.value(QStringLiteral("printMode")).toObject().value(QStringLiteral("staticParams")).toObject()
            .value(QStringLiteral("mode")).toInt(-1);
    };
    // The run is given count 3 and start mode 0, so the file's own values must be different ones;
    // otherwise an option that leaked into it could not be seen.
    ASSERT_EQ(total(settings), 10);
    ASSERT_EQ(startMode(settings), 2);

    QProcess process;
    startProgram(process, {QStringLiteral("mark"), groups, QStringLiteral("--count"), QStringLiteral("3"),
                           QStringLiteral("--start-mode"), QStringLiteral("0"), QStringLiteral("--time-factor"),
                           QStringLiteral("0.05")});
    ASSERT_TRUE(process.waitForStarted());
    QString out;
    // After the first mark the groups have been split and the run's options are in force, while
    // marks 2 and 3 are still to come. This is the moment when a save could write them to the
    // file.
    while (!out.contains(QLatin1String("mark 1")) && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    ASSERT_TRUE(out.contains(QLatin1String("mark 1"))) << out.toStdString();
    // A file caught half written would not parse and would give -1, so this also demands that the
    // document is whole during the run.
    EXPECT_EQ(total(fileSettings()), 10);
    EXPECT_EQ(startMode(fileSettings()), 2);
    const ProgramRun r = finish(process);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Checked again because the save at the end of the run is a second chance for the options to
    // get in.
    EXPECT_EQ(total(fileSettings()), 10);
    EXPECT_EQ(startMode(fileSettings()), 2);
}

// --- nested groups -----------------------------------------------------------

struct NestedCase
{
    // entities is the JSON array that the test puts between the fixed head of the document and its
    // closing brace, so it has to be complete in itself.
    const char* name;
    const char* entities;
    const char* markLine; //!< what the mark reports as marked
};

class NestedGroupTest : public MarkCommandTest, public ::testing::WithParamInterface<NestedCase>
{
};

TEST_P(NestedGroupTest, MembersOfGroupsInsideGroupsAreMarked)
{
    const QString doc = home.filePath(QStringLiteral("nested.vxdoc"));
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": )") + GetParam().entities
               + "}");
    // Closed before the start so that the program reads the full document.
    file.close();
    const ProgramRun r = run({QStringLiteral("mark"), doc, QStringLiteral("--count"), QStringLiteral("1"),
                              QStringLiteral("--time-factor"), QStringLiteral("0")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String(GetParam().markLine))) << r.out.toStdString();
}

// #id turns the number into text, and t must be a string literal, as it is joined with its
// neighbours by the compiler. VX_TEXT(4, "INNER") gives a text entity with id 4 and the fixed
// content INNER.
#define VX_TEXT(id, t) "{\"kind\": \"text\", \"id\": " #id ", \"layer\": 1, \"segments\": [{\"type\": \"fixed\", \"text\": \"" t "\"}]}"

// The mark line lists the contents in the order of the document, going down into each group where
// it stands: INNER of the inner group comes before OUTER, and DEEP, three groups down, before TOP.
const NestedCase kNestedCases[] = {
    {"groupInAGroupBesideAText",
     "[{\"kind\": \"group\", \"id\": 2, \"members\": [{\"kind\": \"group\", \"id\": 3, \"members\": [" VX_TEXT(4, "INNER")
     "]}, " VX_TEXT(5, "OUTER") "]}]",
     "mark 1: INNER | OUTER"},
    // Nothing but a nested group: not refused as empty.
    {"onlyANestedGroup",
     "[{\"kind\": \"group\", \"id\": 2, \"members\": [{\"kind\": \"group\", \"id\": 3, \"members\": [" VX_TEXT(4, "INNER")
     "]}]}]",
     "mark 1: INNER"},
    {"threeLevels",
     "[{\"kind\": \"group\", \"id\": 2, \"members\": [{\"kind\": \"group\", \"id\": 3, \"members\": [{\"kind\": \"group\", "
     "\"id\": 6, \"members\": [" VX_TEXT(4, "DEEP") "]}]}]}, " VX_TEXT(5, "TOP") "]",
     "mark 1: DEEP | TOP"},
};

#undef VX_TEXT

INSTANTIATE_TEST_SUITE_P(Mark, NestedGroupTest, ::testing::ValuesIn(kNestedCases),
                         [](const ::testing::TestParamInfo<NestedCase>& row) { return row.param.name; });

// --- content that cannot be printed -------------------------------------------

TEST_F(MarkCommandTest, ANextContentWithCharactersTheFontLacksStopsTheRunNamingThem)
{
    // The second line of the data file holds a character no Hershey font has:
    // the first mark is made, the second is refused instead of marking "AB".
    QFile lines(home.filePath(QStringLiteral("lines.txt")));
    ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
    // The three bytes are U+4E2D in UTF-8. The literal is split before B because B is a
    // hexadecimal digit and would otherwise be taken into the escape \xad.
    lines.write("AB\nA\xe4\xb8\xad" "B\nCD\n");
    lines.close();
    const QString doc = home.filePath(QStringLiteral("lines.vxdoc"));
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [{"kind": "text", "id": 2,
        "name": "lot", "layer": 1, "segments": [{"type": "file", "file": "lines.txt"}]}]})");
    file.close();
    // Three marks are asked for and the third line, CD, could be printed, so a run that only
    // skipped the bad line would go on and end with another result.
    const ProgramRun r = run({QStringLiteral("mark"), doc, QStringLiteral("--count"), QStringLiteral("3"),
                              QStringLiteral("--time-factor"), QStringLiteral("0")});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("mark 1: AB"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1String("mark 2"))) << r.out.toStdString();
    // The message has to name the entity by its name, "lot", so that a user can find it in a
    // document with many texts.
    EXPECT_TRUE(r.err.contains(QStringLiteral("text \"lot\": the font "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("has no glyph for \"\u4e2d\""))) << r.err.toStdString();
}
