// A barcode's GS1 mode and its human-readable line as the document model
// keeps them: the line's place and text, what is filled and what is traced,
// contents refused, and both saved and read back by the document format.
#include "DocBuilder.h"

#include "doc/BarcodeEntity.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentWriter.h"
#include "doc/Storage.h"
#include "doc/VariableText.h"

#include <gtest/gtest.h>

using namespace Doc;
using TestSupport::DocBuilder;

namespace {

// One row of the HumanReadable test: the content given to the barcode and the text expected under
// its bars. The two differ where the symbology adds something, as with an EAN-13 check digit.
struct LineRow
{
    const char* name;
    BarcodeEntity::Symbology symbology;
    bool gs1;
    const char* content;
    const char* line; // the text under the bars
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineRow. Without it a failing row would be printed as raw bytes instead of by its name.
void PrintTo(const LineRow& row, std::ostream* os) { *os << row.name; }

class HumanReadable : public ::testing::TestWithParam<LineRow> {};

// Builds one barcode per row and takes its geometry apart: the bars come back from pathVariant()
// as closed polygons and the characters as open strokes. The two can therefore be measured
// separately, and a line that was filled instead of traced would show up as a second polygon list.
TEST_P(HumanReadable, TextIsTracedCentredUnderTheBars)
{
    // The properties are all set before the one rebuild() below, which makes the symbol and the
    // line from them and reports through error what it refuses.
    const LineRow& row = GetParam();
    auto code = QSharedPointer<BarcodeEntity>::create();
    code->setContent(VariableText({VariableSegment::fixed(QString::fromLatin1(row.content))}));
    code->setSymbology(row.symbology);
    code->setGs1(row.gs1);
    code->setModuleSize(0.25);
    code->setOrigin(QPointF(3, 7));
    code->setHumanReadable(true);
    code->setHumanReadableHeight(2.0);
    code->setHumanReadableGap(0.5);
    QString error;
    ASSERT_TRUE(code->rebuild(&error)) << error.toStdString();
    EXPECT_EQ(code->humanReadableText(), QLatin1String(row.line));

    const Core::PathVariant path = code->pathVariant();
    ASSERT_EQ(path.toPolygonLists().size(), 1) << "only the bars are filled";
    const Core::PolygonList strokes = path.toStrokes();
    ASSERT_FALSE(strokes.isEmpty());
    Core::PathVariant text;
    for (const QPolygonF& s : strokes)
        text.addStroke(s);
    // The y axis points up here while QRectF calls its larger y bottom(). So bars.bottom() is the
    // upper edge of the bars, and line.bottom() is the upper edge of the text.
    const QRectF bars = code->symbolRect();
    const QRectF line = text.boundingRect();
    EXPECT_NEAR(bars.bottom() - bars.top(), code->barHeight(), 1e-9);
    // The origin puts the lower edge of the bars at y = 7 and the gap is 0.5, so the text has to
    // end at 6.5.
    EXPECT_NEAR(line.bottom(), 7.0 - 0.5, 1e-9) << "its top a gap below the bars";
    EXPECT_NEAR(line.center().x(), bars.center().x(), 0.6) << "centred under the bars";
    // Only a lower bound: the box of the strokes may be taller than the 2.0 asked for, and 1e-9
    // allows for rounding.
    EXPECT_GT(line.height(), 2.0 - 1e-9) << "capitals and digits of the height asked";
    EXPECT_EQ(code->regionRect(), bars.united(line)) << "the region holds the line";
}

// The EAN-13 row gives 12 digits and expects 13. Its digits weighted 1, 3, 1, 3 and so on add up
// to 20 + 3 * 23 = 89, and 1 is missing to the next multiple of ten, hence the final 1. The GS1
// row expects the brackets around the application identifiers to be shown as they were typed.
const LineRow kLines[] = {
    {"code128Text", BarcodeEntity::Code128, false, "ABC-123", "ABC-123"},
    {"ean13WithItsCheckDigit", BarcodeEntity::Ean13, false, "400638133393", "4006381333931"},
    {"gs1128WithBrackets", BarcodeEntity::Code128, true, "(01)09501101530003(10)AB", "(01)09501101530003(10)AB"},
};

// The row name becomes part of the test name, so GoogleTest needs it to be unique in the table and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Barcode, HumanReadable, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineRow>& row) { return std::string(row.param.name); });

// Goes through two separate reasons for refusing a line on the same entity: characters the font
// cannot draw, then a symbology that has no bars to write under.
TEST(BarcodeEntity, LineThatCannotBeShownIsRefused)
{
    auto code = QSharedPointer<BarcodeEntity>::create();
    code->setSymbology(BarcodeEntity::Code128);
    code->setHumanReadable(true);
    code->setContent(VariableText({VariableSegment::fixed(QStringLiteral("Gr\u00fc\u00df"))}));
    QString error;
    EXPECT_FALSE(code->rebuild(&error));
    // Only the end of the message is compared, so the wording in front of it is left open. Both
    // missing characters are reported together, while the G and r before them are not named.
    EXPECT_TRUE(error.endsWith(QStringLiteral("of the human-readable line has no glyph for \"\u00fc\u00df\"")))
        << error.toStdString();
    // A refused rebuild has to leave no geometry behind, not even the bars without their line.
    EXPECT_TRUE(code->pathVariant().isEmpty()) << "nothing to mark";

    // The content becomes a plain A, which the font can draw, so the 2-D symbology is the only
    // reason left to refuse. The human-readable switch is still on from above.
    code->setSymbology(BarcodeEntity::QrCode);
    code->setContent(VariableText({VariableSegment::fixed(QStringLiteral("A"))}));
    EXPECT_FALSE(code->rebuild(&error));
    EXPECT_EQ(error, QStringLiteral("a human-readable line goes under the bars of 1-D codes (code128, ean13) only"));
}

// Identifier 10, the batch number, holds at most 20 characters in GS1, and TWENTY-ONE-CHARACTERS
// has 21. The refused text must leave the previous content in place, and a valid text afterwards
// must still be accepted.
TEST(BarcodeEntity, Gs1ContentThatBreaksARuleIsRefusedAndTheOldOneStays)
{
    DocBuilder b;
    auto code = b.addBarcode(QStringLiteral("(01)09501101530003(10)A"), BarcodeEntity::DataMatrix);
    code->setGs1(true);
    // The starting content has to pass the GS1 rules itself, otherwise the refusal below would
    // prove nothing about the new text.
    ASSERT_TRUE(code->rebuild());
    EXPECT_FALSE(code->setTextData(0, QStringLiteral("(01)09501101530003(10)TWENTY-ONE-CHARACTERS")));
    EXPECT_EQ(code->contentText(), QStringLiteral("(01)09501101530003(10)A"));
    EXPECT_TRUE(code->setTextData(0, QStringLiteral("(01)09501101530003(10)B")));
    EXPECT_EQ(code->contentText(), QStringLiteral("(01)09501101530003(10)B"));
}

// Reads two barcodes, writes them and reads the result again; the values are checked on the second
// document, so a key lost in either direction fails. Entity 3 sets none of the optional keys and
// shows what their defaults are.
TEST(DocumentFile, Gs1AndHumanReadableLineAreSavedAndReadBack)
{
    const QByteArray text = R"j({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [
        {"kind": "barcode", "id": 2, "layer": 1, "symbology": "code128", "gs1": true, "gs1CheckDigit": "auto",
         "humanReadable": true, "humanReadableFont": "rowmans", "humanReadableHeight": 1.8, "humanReadableGap": 0.4,
         "segments": [{"type": "fixed", "text": "(01)0950110153000(21)"}, {"type": "serial", "digits": 3}]},
        {"kind": "barcode", "id": 3, "layer": 1, "symbology": "qr", "segments": [{"type": "fixed", "text": "B"}]}]})j";
    QString error;
    auto doc = DocumentReader::readData(text, QStringLiteral("codes.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const QByteArray saved = DocumentWriter::toData(*doc);
    auto again = DocumentReader::readData(saved, QStringLiteral("codes.vxdoc"), QString(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    // Writing the document that was read back must give the same bytes, so a save followed by a
    // load changes nothing that is saved.
    EXPECT_EQ(DocumentWriter::toData(*again), saved);
    const auto code = again->storage()->queryEntity(2).dynamicCast<BarcodeEntity>();
    EXPECT_TRUE(code->isGs1());
    EXPECT_TRUE(code->gs1CheckDigitAuto());
    EXPECT_TRUE(code->humanReadable());
    EXPECT_EQ(code->humanReadableFont(), QStringLiteral("rowmans"));
    EXPECT_DOUBLE_EQ(code->humanReadableHeight(), 1.8);
    EXPECT_DOUBLE_EQ(code->humanReadableGap(), 0.4);
    // The text holds 13 digits after (01) and the auto mode adds the check digit. Weighted 3, 1,
    // 3, 1 and so on, 0950110153000 adds up to 47, so 3 is appended. The serial has no start given
    // and begins at 1, shown with three digits as 001.
    EXPECT_EQ(code->contentText(), QStringLiteral("(01)09501101530003(21)001"));
    const auto plain = again->storage()->queryEntity(3).dynamicCast<BarcodeEntity>();
    EXPECT_FALSE(plain->isGs1());
    EXPECT_FALSE(plain->humanReadable());
    // A code without them is saved as before.
    const int second = saved.indexOf("\"id\": 3");
    ASSERT_GT(second, 0);
    for (const char* key : {"\"gs1", "\"humanReadable"})
        EXPECT_FALSE(saved.mid(second).contains(key)) << key;
}

// One refused entity: keys is pasted into the JSON as it stands, and message is the whole error
// text expected.
struct RefusedRow
{
    const char* name;
    const char* keys;
    const char* message;
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class RefusedLine : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedLine, NamesThePlaceAndValue)
{
    // The keys land between two commas, so a row must hold complete JSON members with no comma at
    // either end.
    const QByteArray text = QByteArray(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [
        {"kind": "barcode", "id": 2, "layer": 1, )") + GetParam().keys
        + R"(, "segments": [{"type": "fixed", "text": "A1"}]}]})";
    QString error;
    EXPECT_FALSE(DocumentReader::readData(text, QStringLiteral("codes.vxdoc"), QString(), &error));
    // The message is compared whole, so a change to its wording, its field path or the way it
    // shows a value has to be made in the table too.
    EXPECT_EQ(error, QLatin1String(GetParam().message));
}

// Each message names the file, the path of the field and the value found, with strings in quotes
// and numbers and booleans bare. The font row also depends on the folder the fonts are read from
// and on the system's English text for a file that is not found. A height of 0 falls just below
// the lowest value allowed, 0.1.
const RefusedRow kRefused[] = {
    {"lineUnderA2dCode", R"("symbology": "datamatrix", "humanReadable": true)",
     "codes.vxdoc: entities[0].humanReadable: a human-readable line goes under the bars of 1-D codes (code128, ean13), "
     "not datamatrix (value true)"},
    {"fontThatDoesNotExist", R"("symbology": "code128", "humanReadable": true, "humanReadableFont": "nofont")",
     "codes.vxdoc: entities[0].humanReadableFont: HersheyFont: cannot open /usr/share/hershey-fonts/nofont.jhf: "
     "No such file or directory (value \"nofont\")"},
    {"heightOfNothing", R"("symbology": "code128", "humanReadable": true, "humanReadableHeight": 0)",
     "codes.vxdoc: entities[0].humanReadableHeight: out of range 0.1..100 (value 0)"},
    {"checkDigitModeMisspelt", R"("symbology": "qr", "gs1": true, "gs1CheckDigit": "compute")",
     "codes.vxdoc: entities[0].gs1CheckDigit: expected one of: check, auto (value \"compute\")"},
};

INSTANTIATE_TEST_SUITE_P(Barcode, RefusedLine, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedRow>& row) { return std::string(row.param.name); });

} // namespace
