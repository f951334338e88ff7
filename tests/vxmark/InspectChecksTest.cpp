// Before marking, as a user sees it: vxmark inspect and the mark command's
// admission check each code's quiet zone against the other entities and the
// field edge (a warning, or a refusal when the document says so); inspect
// estimates the marking time of one workpiece with the board's own motion model
// and the grade of each code from its module size and spot.
#include "VxmarkProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::ProgramRun;

// Two DataMatrix of 10 x 10 modules of 0.3 mm; the second's origin X2 sets
// the gap between them (3.2: 0.2 mm, inside the first's one-module zone).
const char* kTwoCodes = R"({"format": "vxdoc", "version": 1, SETTINGS
 "layers": [{"id": 1, "markParams": {"dotDiameter": 0.05}}],
 "entities": [
  {"kind": "barcode", "id": 10, "layer": 1, "symbology": "datamatrix", "moduleSize": 0.3, "origin": [X1, 0],
   "segments": [{"type": "fixed", "text": "AB12"}]},
  {"kind": "barcode", "id": 11, "layer": 1, "symbology": "datamatrix", "moduleSize": 0.3, "origin": [X2, 0],
   "segments": [{"type": "fixed", "text": "CD34"}]}]})";

// One layout of the two codes and what both commands must say about it. The settings and the
// expected texts are tested by their first character, so an unused one is "" and never nullptr,
// which would be dereferenced.
struct ZoneRow
{
    const char* name;
    const char* settings; // the document object, or empty
    const char* x1;
    const char* x2;
    const char* fieldMm;
    // One value serves both commands: a warning leaves it at 0, a refusal makes it 1, from inspect
    // too.
    int exitCode;         // of inspect and of mark
    const char* inspectErr; // text expected in inspect's stderr; empty: no quiet-zone line
    const char* markErr;    // text expected in mark's stderr
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would show as raw bytes.
void PrintTo(const ZoneRow& row, std::ostream* os) { *os << row.name; }

class InspectChecks : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    // Each call overwrites the same file, so a test has one document at a time. The QFile closes
    // at the return, so the text is on disk before the program starts. The open is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    QString write(const QByteArray& text)
    {
        const QString path = home.filePath(QStringLiteral("codes.vxdoc"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    // The options in front of the command are the same for inspect and mark, so both judge the
    // document against the same field. Time factor 0 keeps a mark from taking simulated time.
    ProgramRun run(const QString& fieldMm, const QStringList& args)
    {
        return VxmarkTest::runProgram(home.path(), QStringList{QStringLiteral("--time-factor"), QStringLiteral("0"),
                                                               QStringLiteral("--field-size"), fieldMm} + args);
    }
    QTemporaryDir home;
};

// The parameter comes through WithParamInterface because InspectChecks already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class QuietZoneRun : public InspectChecks, public ::testing::WithParamInterface<ZoneRow> {};

TEST_P(QuietZoneRun, InspectAndMarkAgree)
{
    const ZoneRow& row = GetParam();
    QByteArray text(kTwoCodes);
    // The placeholder and the comma after it go together: with settings it becomes "document":
    // {...}, and without them nothing is left, so the JSON stays valid either way.
    text.replace("SETTINGS", *row.settings ? QByteArray("\"document\": ") + row.settings + "," : QByteArray());
    text.replace("X1", row.x1);
    text.replace("X2", row.x2);
    const QString doc = write(text);
    const QString field = QLatin1String(row.fieldMm);

    const ProgramRun inspect = run(field, {QStringLiteral("inspect"), doc});
    EXPECT_EQ(inspect.exitCode, row.exitCode) << inspect.err.toStdString();
    // A row that expects no message demands that the words "quiet zone" are absent altogether, so
    // a false warning fails the clear layout.
    if (*row.inspectErr) {
        EXPECT_TRUE(inspect.err.contains(QLatin1String(row.inspectErr))) << inspect.err.toStdString();
    } else {
        EXPECT_FALSE(inspect.err.contains(QLatin1String("quiet zone"))) << inspect.err.toStdString();
    }

    const ProgramRun mark = run(field, {QStringLiteral("mark"), doc});
    EXPECT_EQ(mark.exitCode, row.exitCode) << mark.err.toStdString();
    if (*row.markErr) {
        EXPECT_TRUE(mark.err.contains(QLatin1String(row.markErr))) << mark.err.toStdString();
    } else {
        EXPECT_FALSE(mark.err.contains(QLatin1String("quiet zone"))) << mark.err.toStdString();
    }
    // The summary must appear exactly when the exit code is 0: a warning still lets the one mark
    // be made, and a refusal comes before any mark.
    EXPECT_EQ(mark.out.contains(QLatin1String("summary: 1 of 1 mark")), row.exitCode == 0) << mark.out.toStdString();
}

const ZoneRow kZoneRows[] = {
    {"clear", "", "0", "4", "100", 0, "", ""},
    {"intrudedIsWarned", "", "0", "3.2", "100", 0,
     "vxmark inspect: warning: barcode [10]: barcode [11] reaches 0.10 mm into its quiet zone of 1 module (0.30 mm)",
     "vxmark: warning: barcode [10]: barcode [11] reaches 0.10 mm into its quiet zone"},
    {"intrudedIsRefused", R"({"quietZone": "refuse"})", "0", "3.2", "100", 1,
     "vxmark inspect: refused when marked (\"quietZone\": \"refuse\"): barcode [11]: barcode [10] reaches 0.10 mm",
     "vxmark: a quiet zone is not clear and the document refuses that (\"quietZone\": \"refuse\"): barcode [10]: "},
    {"zoneBeyondTheFieldEdgeIsWarned", "", "-5.1", "0.5", "10", 0,
     "vxmark inspect: warning: barcode [10]: its quiet zone of 1 module (0.30 mm) reaches 0.10 mm beyond the edge of "
     "the 10 mm field",
     "vxmark: warning: barcode [10]: its quiet zone of 1 module (0.30 mm) reaches 0.10 mm beyond the edge"},
    {"zoneBeyondTheFieldEdgeIsRefused", R"({"quietZone": "refuse"})", "-5.1", "0.5", "10", 1,
     "refused when marked (\"quietZone\": \"refuse\"): barcode [10]: its quiet zone",
     "refuses that (\"quietZone\": \"refuse\"): barcode [10]: its quiet zone of 1 module (0.30 mm) reaches 0.10 mm"},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Zones, QuietZoneRun, ::testing::ValuesIn(kZoneRows),
                         [](const ::testing::TestParamInfo<ZoneRow>& row) { return std::string(row.param.name); });

// Takes the number from "LABEL 1.23 s". A label that is missing gives -1, which no real time can
// be, so the caller can tell it from a time of zero.
double secondsAfter(const QString& text, const QString& label)
{
    // The labels contain parentheses; without the escape they would be read as a group and never
    // match the printed text.
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(" ([0-9.]+) s")).match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

TEST_F(InspectChecks, EstimatesTheTimeTheBoardTakesAndTheGrades)
{
    QByteArray text(kTwoCodes);
    text.replace("SETTINGS", QByteArray());
    text.replace("X1", "0");
    text.replace("X2", "4");
    const QString doc = write(text);
    const ProgramRun inspect = run(QStringLiteral("100"), {QStringLiteral("inspect"), doc});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err.toStdString();
    EXPECT_TRUE(inspect.out.contains(QLatin1String("  barcode [10]: grade estimate A with a 0.05 mm spot on 0.3 mm modules\n")))
        << inspect.out.toStdString();
    const double estimate = secondsAfter(inspect.out, QStringLiteral("marking time per part (motion model):"));
    // The same document is marked once, as no count is given, so the board's time covers one part
    // like the estimate does.
    const ProgramRun mark = run(QStringLiteral("100"), {QStringLiteral("mark"), doc});
    ASSERT_EQ(mark.exitCode, 0) << mark.err.toStdString();
    const double board = secondsAfter(mark.out, QStringLiteral("board marking time (motion model):"));
    ASSERT_GT(estimate, 0.0) << inspect.out.toStdString();
    // If the board's line were missing, its value would be -1 and lie more than 0.006 from the
    // positive estimate, so this check also catches that.
    EXPECT_NEAR(estimate, board, 0.006) << "the estimate is the board's own model time";
}

TEST_F(InspectChecks, ASpotTooLargeForTheModulesIsEstimatedBelowA)
{
    QByteArray text(kTwoCodes);
    text.replace("SETTINGS", QByteArray());
    text.replace("X1", "0");
    text.replace("X2", "4");
    // The spot grows to two thirds of the 0.3 mm module; the layout stays the clear one, so only
    // the grade can change.
    text.replace("\"dotDiameter\": 0.05", "\"dotDiameter\": 0.2");
    const ProgramRun inspect = run(QStringLiteral("100"), {QStringLiteral("inspect"), write(text)});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err.toStdString();
    // Checked first because the next check, that the grade is not A, would also pass if the line
    // were not printed at all.
    EXPECT_TRUE(inspect.out.contains(QLatin1String("  barcode [10]: grade estimate ")));
    EXPECT_FALSE(inspect.out.contains(QLatin1String("  barcode [10]: grade estimate A"))) << inspect.out.toStdString();
    EXPECT_TRUE(inspect.out.contains(QLatin1String("(modulation "))) << inspect.out.toStdString();
}

} // namespace
