// vxmark mark --grade and --min-grade as a user runs them: every code read
// back is graded from the simulated board's render; a code below the
// contract's grade stops the run, naming the parameter that failed.
#include "VxmarkProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::ProgramRun;

// A DataMatrix with serials, 0.3 mm modules, marked with a 0.05 mm spot.
const char* kCode = R"({"format": "vxdoc", "version": 1,
 "layers": [{"id": 1, "markParams": {"dotDiameter": 0.05}}],
 "entities": [
  {"kind": "barcode", "id": 10, "layer": 1, "symbology": "datamatrix", "moduleSize": 0.3, "origin": [-10, 0],
   "segments": [{"type": "fixed", "text": "SN"}, {"type": "serial", "start": 1, "digits": 4}]}]})";

// One run of mark with a contract grade. exitCode separates the outcomes: 0 when the codes meet
// the grade, 1 when a code below it stops the run, 2 when the option value itself is refused.
struct GradeRow
{
    const char* name;
    const char* spot;      // --spot, empty: the layer's
    const char* minGrade;
    int exitCode;
    const char* out;       // a line of stdout
    const char* err;       // part of stderr; empty: none expected
};

// GoogleTest finds this overload by the argument type and prints the row's name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const GradeRow& row, std::ostream* os) { *os << row.name; }

class GradeCommand : public ::testing::TestWithParam<GradeRow>
{
protected:
    // A fatal failure here keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QTemporaryDir home;
};

TEST_P(GradeCommand, GradesEveryCodeAgainstTheContract)
{
    const GradeRow& row = GetParam();
    const QString path = home.filePath(QStringLiteral("code.vxdoc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kCode);
    // The program runs as a separate process, so the document has to be flushed to disk before it
    // starts.
    file.close();
    QStringList args{QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("mark"), path,
                     QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--min-grade"),
                     QLatin1String(row.minGrade)};
    // An empty spot leaves --spot off the command line, so the layer's dotDiameter of 0.05 mm
    // applies.
    if (*row.spot)
        args << QStringLiteral("--spot") << QLatin1String(row.spot);
    const ProgramRun r = VxmarkTest::runProgram(home.path(), args);
    EXPECT_EQ(r.exitCode, row.exitCode) << r.out.toStdString() << r.err.toStdString();
    // Any output contains an empty string, so a row with an empty out leaves stdout unchecked
    // here.
    EXPECT_TRUE(r.out.contains(QLatin1String(row.out))) << r.out.toStdString();
    if (*row.err) {
        EXPECT_TRUE(r.err.contains(QLatin1String(row.err))) << r.err.toStdString();
    }
    if (row.exitCode == 1) {
        EXPECT_FALSE(r.out.contains(QLatin1String("mark 2: grade"))) << "the run stops at the first code below";
    }
}

// The serial gives SN0001 and SN0002 over the two marks. A spot of 0.15 mm is three times the
// layer's and half as wide as a 0.3 mm module: the code still verifies, yet it grades below B,
// with modulation named as the reason. The row with b shows that the grade is taken in lower case
// and reported as B. With F the same wide spot passes and both codes are counted.
const GradeRow kRows[] = {
    {"cleanCodeMeetsGradeA", "", "A", 0, "mark 2: grade A DataMatrix SN0002: symbol contrast A ", ""},
    {"spotTooLargeStopsBelowB", "0.15", "B", 1, "mark 1: verified DataMatrix SN0001",
     "vxmark: the run stopped: DataMatrix SN0001 of mark 1 graded "},
    {"spotTooLargeStopsOnModulation", "0.15", "b", 1, "mark 1: grade ", ", below B: modulation "},
    {"anyGradeMeetsF", "0.15", "F", 0, "  graded: 2 codes", ""},
    {"unknownGradeIsRefused", "", "E", 2, "", "vxmark mark: --min-grade wants a grade A, B, C, D or F, not 'E'"},
};

// Codes turned off the axes grade as they are marked: the grid follows each
// code's own frame, not its upright bounds (which depend on its corner modules).
TEST(GradeTurnedCodes, GradeAOffTheAxes)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString path = home.filePath(QStringLiteral("turned.vxdoc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 0.8660254 and 0.5 are the cosine and sine of 30 degrees, so the first three codes are turned
    // by 30 degrees; 0, 1, -1, 0 turns the EAN13 by a quarter.
    file.write(R"({"format": "vxdoc", "version": 1,
 "layers": [{"id": 1, "markParams": {"dotDiameter": 0.05}}], "entities": [
  {"kind": "barcode", "id": 3, "layer": 1, "symbology": "qr", "moduleSize": 0.3, "origin": [2, 2],
   "placement": [0.8660254, -0.5, 0.5, 0.8660254, 0, 0], "segments": [{"type": "fixed", "text": "TURNED"}]},
  {"kind": "barcode", "id": 4, "layer": 1, "symbology": "datamatrix", "moduleSize": 0.3, "origin": [-12, 2],
   "placement": [0.8660254, -0.5, 0.5, 0.8660254, 0, 0], "segments": [{"type": "fixed", "text": "TURNED"}]},
  {"kind": "barcode", "id": 5, "layer": 1, "symbology": "code128", "moduleSize": 0.25, "origin": [-12, -16],
   "placement": [0.8660254, -0.5, 0.5, 0.8660254, 0, 0], "segments": [{"type": "fixed", "text": "TURNED"}]},
  {"kind": "barcode", "id": 6, "layer": 1, "symbology": "ean13", "moduleSize": 0.25, "barHeight": 6,
   "origin": [10, -16], "placement": [0, 1, -1, 0, 0, 0], "segments": [{"type": "fixed", "text": "400638133393"}]}]})");
    file.close();
    const ProgramRun r = VxmarkTest::runProgram(home.path(), {QStringLiteral("--time-factor"), QStringLiteral("0"),
                                                               QStringLiteral("mark"), path, QStringLiteral("--min-grade"),
                                                               QStringLiteral("A")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // The exit code says that no graded code fell below A; the four lines add that each symbology
    // was graded at all.
    for (const char* line : {"mark 1: grade A QR TURNED: ", "mark 1: grade A DataMatrix TURNED: ",
                             "mark 1: grade A Code128 TURNED: ", "mark 1: grade A EAN13 400638133393: "})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << " missing in\n" << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Contracts, GradeCommand, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<GradeRow>& row) { return std::string(row.param.name); });

} // namespace
