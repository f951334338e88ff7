// vxmark mark --verify as a user runs it: a table of symbologies, contents,
// fills and field sizes marked on the simulated board and read back from its
// render of each mark; faults the read-back must catch (a hollow code, a
// mirrored one); per-mark renders at the scale and region asked.
#include "VxmarkProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::ProgramRun;

// Six codes on a layer with a 0.05 mm spot, fitting a 60 mm field: two
// DataMatrix (a serial, one letter), two QR (punctuation, non-ASCII), a
// Code 128 and an EAN-13 with serials. FILL is replaced by the fills.
const char* kCodes = R"({"format": "vxdoc", "version": 1,
 "layers": [{"id": 1, "markParams": {"dotDiameter": 0.05}}],
 "entities": [
  {"kind": "barcode", "id": 10, "layer": 1, "symbology": "datamatrix", "moduleSize": 0.3, "origin": [-27, 6], FILL
   "segments": [{"type": "fixed", "text": "SN"}, {"type": "serial", "start": 1, "digits": 4}]},
  {"kind": "barcode", "id": 11, "layer": 1, "symbology": "datamatrix", "moduleSize": 0.3, "origin": [-15, 6], FILL
   "segments": [{"type": "fixed", "text": "A"}]},
  {"kind": "barcode", "id": 12, "layer": 1, "symbology": "qr", "moduleSize": 0.3, "origin": [-6, 6], FILL
   "segments": [{"type": "fixed", "text": "Line 3/Station 7: OK? (yes) #42 & <done>"}]},
  {"kind": "barcode", "id": 13, "layer": 1, "symbology": "qr", "moduleSize": 0.3, "origin": [10, 6], FILL
   "segments": [{"type": "fixed", "text": "Gr\u00f6\u00dfe \u20ac \u4e2d\u6587"}]},
  {"kind": "barcode", "id": 14, "layer": 1, "symbology": "code128", "moduleSize": 0.2, "barHeight": 6,
   "origin": [-27, -10], FILL "segments": [{"type": "fixed", "text": "LOT-"}, {"type": "serial", "start": 1, "digits": 4}]},
  {"kind": "barcode", "id": 15, "layer": 1, "symbology": "ean13", "moduleSize": 0.25, "barHeight": 6,
   "origin": [2, -10], FILL "segments": [{"type": "fixed", "text": "40063813339"}, {"type": "serial", "start": 3, "end": 9}]}
 ]})";

// Marks barcodes on the simulated board and checks what the program reports after reading them
// back. Documents are built as text: this function puts a fill into the shared template, the
// turned codes have a template of their own, and the fault tests swap one fragment to spoil a
// code. The fixture writes the text to a temporary home, runs mark on it and hands back both
// streams. Sound codes must give exit code 0 and a line per content, spoiled ones must stop the
// run, and the last test looks at the pixels of the rendered marks.
QByteArray codesDocument(const QString& fill)
{
    QByteArray text(kCodes);
    // The comma after the bracket belongs to the inserted text, so an empty fill removes FILL
    // without leaving a stray comma in the JSON. The fill "spacing": 0.04 becomes "fills":
    // [{"fill": {"enable": true, "spacing": 0.04}}], in front of "segments".
    const QByteArray fills = fill.isEmpty() ? QByteArray()
                                            : QStringLiteral("\"fills\": [{\"fill\": {\"enable\": true, %1}}],").arg(fill).toUtf8();
    text.replace("FILL", fills);
    return text;
}

class VerifyCommandTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QString write(const QByteArray& text)
    {
        const QString path = home.filePath(QStringLiteral("codes.vxdoc"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    ProgramRun run(const QStringList& args) { return VxmarkTest::runProgram(home.path(), args); }
    // Reads "current" of the first code's second segment, the serial after the fixed SN. The
    // template has no such key, so a value comes from the program's save. An unreadable file,
    // broken JSON or an absent key gives -1, because Qt answers a missing index or key with an
    // undefined value.
    static int serialCurrent(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QJsonObject code = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("entities")].toArray().at(0).toObject();
        return code[QStringLiteral("segments")].toArray().at(1).toObject()[QStringLiteral("current")].toInt(-1);
    }

    QTemporaryDir home;
};

struct TableRow
{
    const char* name;
    const char* fill;  // keys of the fill object; empty: the default fill
    const char* fieldMm;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TableRow;
// without it a failing row would be printed as raw bytes.
void PrintTo(const TableRow& row, std::ostream* os) { *os << row.name; }

class VerifyTable : public VerifyCommandTest, public ::testing::WithParamInterface<TableRow>
{
};

TEST_P(VerifyTable, EveryFilledCodeReadsBack)
{
    const QString doc = write(codesDocument(QString::fromLatin1(GetParam().fill)));
    const ProgramRun r = run({QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("--field-size"),
                              QLatin1String(GetParam().fieldMm), QStringLiteral("mark"), doc, QStringLiteral("--count"),
                              QStringLiteral("2"), QStringLiteral("--verify")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    // Two marks of six codes make the 12 at the end. The EAN-13 takes 11 fixed digits and the
    // serial 3, and the symbology adds a check digit: 400638133393 sums to 20 + 3 * 23 = 89, so 1
    // follows; with serial 4 the sum is 92 and 8 follows. The non-ASCII text is spelled as UTF-8
    // bytes, and its literal is split before "e" because the hex escape \x9f would otherwise take
    // in the e as another digit.
    for (const char* line : {"mark 1: verified DataMatrix SN0001 at ", "mark 2: verified DataMatrix SN0002 at ",
                             "mark 2: verified DataMatrix A at ", "mark 2: verified QR Line 3/Station 7: OK? (yes) #42 & <done> at ",
                             "mark 2: verified QR Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xe4\xb8\xad\xe6\x96\x87 at ",
                             "mark 1: verified Code128 LOT-0001 at ", "mark 2: verified Code128 LOT-0002 at ",
                             "mark 1: verified EAN13 4006381333931 at ", "mark 2: verified EAN13 4006381333948 at ",
                             "  verified: 12 codes\n"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << " missing in\n" << r.out.toStdString();
}

// The hatch spacings of 0.04 and 0.045 mm stay below the layer's 0.05 mm spot, so neighbouring
// lines overlap and leave no gaps in a module. The codes keep their places while the field
// changes; 60 mm still holds the leftmost origin, x = -27, as half of it is 30.
const TableRow kTable[] = {
    {"defaultFillField60", "", "60"},
    {"defaultFillField100", "", "100"},
    {"defaultFillField300", "", "300"},
    {"hatch0Field100", "\"spacing\": 0.04, \"rotateAngle\": 0, \"loopType\": 0", "100"},
    {"hatch45Field100", "\"spacing\": 0.04, \"rotateAngle\": 45, \"loopType\": 0", "100"},
    {"hatch90Field60", "\"spacing\": 0.04, \"rotateAngle\": 90, \"loopType\": 0", "60"},
    {"alternatingField300", "\"spacing\": 0.04, \"rotateAngle\": 0, \"loopType\": 2", "300"},
    {"ringsField100", "\"spacing\": 0.04, \"loopType\": 1", "100"},
    {"ringsField300", "\"spacing\": 0.045, \"loopType\": 1", "300"},
    {"islandsField60", "\"spacing\": 0.04, \"rotateAngle\": 90, \"loopType\": 3", "60"},
};

INSTANTIATE_TEST_SUITE_P(Fills, VerifyTable, ::testing::ValuesIn(kTable),
                         [](const ::testing::TestParamInfo<TableRow>& row) { return std::string(row.param.name); });

// Codes turned on the field read back in place, also off the axes, where
// the decoder only scans 1-D codes along rows and columns.
struct TurnRow
{
    const char* name;
    const char* placement;
};

void PrintTo(const TurnRow& row, std::ostream* os) { *os << row.name; }

class VerifyTurned : public VerifyCommandTest, public ::testing::WithParamInterface<TurnRow>
{
};

TEST_P(VerifyTurned, EveryCodeReadsBack)
{
    // arg() replaces every %1 in the text, so one call gives all three codes the same placement.
    const QString doc = write(QStringLiteral(R"({"format": "vxdoc", "version": 1,
 "layers": [{"id": 1, "markParams": {"dotDiameter": 0.05}}], "entities": [
  {"kind": "barcode", "id": 3, "layer": 1, "symbology": "qr", "moduleSize": 0.3, "origin": [2, 2], "placement": %1,
   "segments": [{"type": "fixed", "text": "TURNED"}]},
  {"kind": "barcode", "id": 4, "layer": 1, "symbology": "datamatrix", "moduleSize": 0.3, "origin": [-12, 2],
   "placement": %1, "segments": [{"type": "fixed", "text": "TURNED"}]},
  {"kind": "barcode", "id": 5, "layer": 1, "symbology": "code128", "moduleSize": 0.25, "origin": [-12, -16],
   "placement": %1, "segments": [{"type": "fixed", "text": "TURNED"}]}]})").arg(QLatin1String(GetParam().placement)).toUtf8());
    const ProgramRun r = run({QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("mark"), doc,
                              QStringLiteral("--verify")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    for (const char* line : {"verified QR TURNED", "verified DataMatrix TURNED", "verified Code128 TURNED"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << " missing in\n" << r.out.toStdString();
}

// The first four numbers are the matrix of a pure turn: their determinant is 1, as in 0 * 0 - 1 *
// (-1) for the quarter turn, so no code is mirrored or scaled. The last two, the shift, are 0.
const TurnRow kTurns[] = {
    {"quarterTurn", "[0, 1, -1, 0, 0, 0]"},
    {"eighthTurn", "[0.70710678, 0.70710678, -0.70710678, 0.70710678, 0, 0]"},
    {"minus30", "[0.8660254, -0.5, 0.5, 0.8660254, 0, 0]"},
    {"halfTurn", "[-1, 0, 0, -1, 0, 0]"},
};

INSTANTIATE_TEST_SUITE_P(Turns, VerifyTurned, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<TurnRow>& row) { return std::string(row.param.name); });

// A code that is not the one sent stops the run with exit 1; the document is
// saved with the serial of the marks made.
struct FaultRow
{
    const char* name;
    const char* from;  // text replaced in the document
    const char* to;
    const char* line;  // the failing code's line starts so
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class VerifyFault : public VerifyCommandTest, public ::testing::WithParamInterface<FaultRow>
{
};

TEST_P(VerifyFault, StopsTheRunAndSavesTheDocument)
{
    QByteArray text = codesDocument(QString());
    // Guards the table against a changed template: replace() without a match would do nothing, and
    // the test would then run on a sound document.
    ASSERT_TRUE(text.contains(GetParam().from));
    text.replace(GetParam().from, GetParam().to);
    const QString doc = write(text);
    const ProgramRun r = run({QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("mark"), doc,
                              QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--verify")});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(GetParam().line))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("vxmark: the run stopped: a code did not verify"))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1String("mark 3: verified"))) << r.out.toStdString();
    // The serial starts at 1, so one mark made gives 2 and all three asked give 4. The range
    // leaves open how many marks were made before the stop; -1, nothing saved, fails the lower
    // bound.
    const int current = serialCurrent(doc);
    EXPECT_GE(current, 2) << "the marks made are saved";
    EXPECT_LE(current, 4);
}

// Each origin fragment occurs once in the template, so one code is spoiled and the other five stay
// sound. The mirrored placement has the determinant -1 * 1 = -1, which no turn has; its shift of
// 27 brings x = 10 to 27 - 10 = 17, so the code stays on the field.
const FaultRow kFaults[] = {
    {"hollowDataMatrix", "\"origin\": [-27, 6],", "\"origin\": [-27, 6], \"outline\": true,",
     "mark 1: unreadable DataMatrix SN0001 sent at "},
    {"mirroredQr", "\"origin\": [10, 6],", "\"origin\": [10, 6], \"placement\": [-1, 0, 0, 1, 27, 0],",
     " QR Gr\xc3\xb6\xc3\x9f"},
};

INSTANTIATE_TEST_SUITE_P(Faults, VerifyFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

// A render per mark: the file pattern numbered by mark, the region and the
// scale asked, each mark's own content.
TEST_F(VerifyCommandTest, RenderPerMarkAtTheScaleAndRegionAsked)
{
    const QString doc = write(codesDocument(QString()));
    // %02d turns mark 1 into mark-01.png. The test does not create the out folder; if the program
    // did not, the images would be null and the size assertions would stop the test before a pixel
    // is read.
    const QString pattern = home.filePath(QStringLiteral("out/mark-%02d.png"));
    // The region runs from (-30, -12) to (30, 18), 60 by 30 mm, which at 20 pixels per mm gives
    // the 1200 by 600 checked below.
    const ProgramRun r = run({QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("mark"), doc,
                              QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--render"), pattern,
                              QStringLiteral("--render-scale"), QStringLiteral("20"), QStringLiteral("--render-region"),
                              QStringLiteral("-30,-12,30,18")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage first(home.filePath(QStringLiteral("out/mark-01.png")));
    const QImage second(home.filePath(QStringLiteral("out/mark-02.png")));
    ASSERT_EQ(first.size(), QSize(1200, 600));
    ASSERT_EQ(second.size(), QSize(1200, 600));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("out/mark-03.png"))));
    // Field mm (x, y) at pixel ((x + 30) * 20, (18 - y) * 20): inside the
    // EAN-13's first guard bar (x 2.25..2.5 mm, y -10..-4 mm) and on blank field.
    EXPECT_LT(qGray(first.pixel(int((2.3 + 30) * 20), int((18 + 7) * 20))), 64);
    // The point (-29, 17) is pixel (20, 20), near the top left corner. Field y grows upwards and
    // image y downwards, hence 18 - y.
    EXPECT_EQ(qGray(first.pixel(int((-29 + 30) * 20), int((18 - 17) * 20))), 255);
    EXPECT_NE(first, second) << "each render shows its own mark (the serials differ)";
}

} // namespace
