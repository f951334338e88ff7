// Quiet zones before marking: an entity inside a code's zone (2-D on all
// sides, 1-D before and after the bars only), a zone beyond the field edge,
// a turned code checked along its own axes, a clear code; and the document
// option that makes an intrusion refuse the run.
#include "print/document/CodeClearance.h"

#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentWriter.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

using Print::ClearanceFinding;
using Print::CodeClearance;

namespace {

// A DataMatrix "AB12" of 10 x 10 modules of 0.3 mm: its dark modules span
// 0.3 .. 3.3 mm on both axes (origin 0,0 with one module of its own margin),
// its quiet zone 0 .. 3.6 mm.
const char* kDataMatrix = R"({"kind": "barcode", "id": 10, "layer": 1, "symbology": "datamatrix",
  "moduleSize": 0.3, "origin": [%1], "placement": %2, "segments": [{"type": "fixed", "text": "AB12"}]})";
// A Code 128 of 0.2 mm modules and 5 mm bars from x 0.2, y 0 .. 5 mm; its zone is 10 modules (2 mm).
const char* kCode128 = R"({"kind": "barcode", "id": 10, "layer": 1, "symbology": "code128", "moduleSize": 0.2,
  "barHeight": 5, "origin": [0, 0], "segments": [{"type": "fixed", "text": "LOT7"}]})";

// A rectangle outline from x0,y0 to x1,y1 (mm) as path 5.
QString box(double x0, double y0, double x1, double y1)
{
    return QStringLiteral(R"({"kind": "path", "id": 5, "layer": 1, "polylines": [[[%1,%2],[%3,%2],[%3,%4],[%1,%4],[%1,%2]]]})")
        .arg(x0)
        .arg(y0)
        .arg(x1)
        .arg(y1);
}

std::unique_ptr<Doc::Document> documentOf(const QString& entities, const QString& settings = QString())
{
    const QString text = QStringLiteral(R"({"format": "vxdoc", "version": 1, %1
 "layers": [{"id": 1}], "entities": [%2]})")
                             .arg(settings.isEmpty() ? QString() : QStringLiteral("\"document\": %1,").arg(settings), entities);
    QString error;
    auto doc = Doc::DocumentReader::readData(text.toUtf8(), QStringLiteral("zones.vxdoc"), QString(), &error);
    EXPECT_TRUE(doc) << error.toStdString();
    return doc;
}

QString dataMatrix(const char* origin = "0, 0", const char* placement = "[1, 0, 0, 1, 0, 0]")
{
    return QString::fromLatin1(kDataMatrix).arg(QLatin1String(origin), QLatin1String(placement));
}

struct ZoneCase
{
    const char* name;
    QString entities;
    double fieldMm;
    bool found;         // a quiet-zone finding (intrusion or field edge) is expected
    double depthMm;     // its depth; < 0: not checked
    const char* text;   // part of its line
};

void PrintTo(const ZoneCase& row, std::ostream* os) { *os << row.name; }

class QuietZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(QuietZone, IsCheckedAgainstEntitiesAndTheField)
{
    const ZoneCase& row = GetParam();
    const auto doc = documentOf(row.entities);
    ASSERT_TRUE(doc);
    const QList<ClearanceFinding> zone = CodeClearance::quietZoneFindings(CodeClearance::check(doc.get(), row.fieldMm));
    if (!row.found) {
        EXPECT_TRUE(zone.isEmpty()) << zone.value(0).text.toStdString();
        return;
    }
    ASSERT_EQ(zone.size(), 1) << (zone.isEmpty() ? std::string() : zone.last().text.toStdString());
    EXPECT_EQ(zone.first().entityID, 10);
    if (row.depthMm >= 0.0) {
        EXPECT_NEAR(zone.first().depthMm, row.depthMm, 1e-6);
    }
    EXPECT_TRUE(zone.first().text.contains(QLatin1String(row.text))) << zone.first().text.toStdString();
}

const ZoneCase kZoneCases[] = {
    {"dataMatrixClear", dataMatrix() + "," + box(3.7, 1, 5, 2), 100, false, 0, ""},
    {"pathInsideDataMatrixZone", dataMatrix() + "," + box(3.5, 1, 5, 2), 100, true, 0.1,
     "barcode [10]: path [5] reaches 0.10 mm into its quiet zone of 1 module (0.30 mm)"},
    {"pathNearDataMatrixCorner", dataMatrix() + "," + box(3.4, 3.5, 5, 5), 100, true, 0.1, "reaches 0.10 mm"},
    {"pathBeyondDataMatrixCorner", dataMatrix() + "," + box(3.4, 3.7, 5, 5), 100, false, 0, ""},
    {"pathOnTheDataMatrix", dataMatrix() + "," + box(2, 1, 5, 2), 100, true, 0.3, "path [5] lies on the code"},
    {"dataMatrixZoneAtTheFieldEdge", dataMatrix("-5, 0"), 10, false, 0, ""},
    {"dataMatrixZoneBeyondTheFieldEdge", dataMatrix("-5.1, 0"), 10, true, 0.1,
     "reaches 0.10 mm beyond the edge of the 10 mm field"},
    {"pathBeforeTheBars", QString::fromLatin1(kCode128) + "," + box(-1, 1, -0.5, 2), 100, true, 1.3,
     "quiet zone of 10 modules (2.00 mm)"},
    {"pathAboveTheBars", QString::fromLatin1(kCode128) + "," + box(0, 6, 3, 7), 100, false, 0, ""},
    // An outline without fills marks only its lines: a border around the
    // code leaves the zone clear, a border whose edge runs through it does not.
    {"borderAroundTheDataMatrix", dataMatrix() + "," + box(-2, -2, 6, 6), 100, false, 0, ""},
    {"borderEdgeInTheZone", dataMatrix() + "," + box(-2, -2, 3.5, 6), 100, true, 0.1, "reaches 0.10 mm"},
    // Turned by 45 degrees: the path lies in the corner of the code's upright
    // bounds, far from the code along its own axes.
    {"turnedDataMatrixClear", dataMatrix("0, 0", "[0.70710678, 0.70710678, -0.70710678, 0.70710678, 0, 0]") + "," +
                                  box(1.6, 0.5, 2.0, 0.8),
     100, false, 0, ""},
    {"turnedDataMatrixIntruded", dataMatrix("0, 0", "[0.70710678, 0.70710678, -0.70710678, 0.70710678, 0, 0]") + "," +
                                     box(2.2, 2.4, 2.6, 2.7),
     100, true, -1, "barcode [10]: path [5] "},
};

INSTANTIATE_TEST_SUITE_P(Codes, QuietZone, ::testing::ValuesIn(kZoneCases),
                         [](const ::testing::TestParamInfo<ZoneCase>& row) { return std::string(row.param.name); });

TEST(CodeClearance, ABorderAroundTheCodeIsNoOverlap)
{
    const auto doc = documentOf(dataMatrix() + "," + box(-2, -2, 6, 6));
    ASSERT_TRUE(doc);
    for (const ClearanceFinding& f : CodeClearance::check(doc.get(), 100))
        EXPECT_NE(f.kind, ClearanceFinding::Overlap) << f.text.toStdString();
}

TEST(CodeClearance, OverlappingEntitiesAreFound)
{
    const auto doc = documentOf(dataMatrix() + "," + box(2, 1, 5, 2));
    ASSERT_TRUE(doc);
    bool overlap = false;
    for (const ClearanceFinding& f : CodeClearance::check(doc.get(), 100))
        if (f.kind == ClearanceFinding::Overlap) {
            overlap = true;
            EXPECT_TRUE(f.text.contains(QLatin1String("barcode [10] and path [5] overlap over 1.30 x 1.00 mm")))
                << f.text.toStdString();
        }
    EXPECT_TRUE(overlap);
}

TEST(CodeClearance, TurnedNeighboursAreClearAlongTheirAxes)
{
    // Two codes turned by 45 degrees side by side, 1 mm apart along their
    // own x axis: their upright bounds overlap, the codes and zones do not.
    const char* turn = "[0.70710678, 0.70710678, -0.70710678, 0.70710678, 0, 0]";
    QString second = dataMatrix("4, 0", turn);
    second.replace(QLatin1String("\"id\": 10"), QLatin1String("\"id\": 11"));
    const auto doc = documentOf(dataMatrix("0, 0", turn) + "," + second);
    ASSERT_TRUE(doc);
    const QList<ClearanceFinding> findings = CodeClearance::check(doc.get(), 100);
    EXPECT_TRUE(findings.isEmpty()) << findings.value(0).text.toStdString();
}

TEST(CodeClearance, TheDocumentOptionRefusesAndIsSaved)
{
    const auto warned = documentOf(dataMatrix());
    ASSERT_TRUE(warned);
    EXPECT_FALSE(CodeClearance::refusesIntrusions(warned.get()));
    EXPECT_FALSE(Doc::DocumentWriter::toJson(*warned)[QStringLiteral("document")].toObject().contains(QStringLiteral("quietZone")));

    const auto refused = documentOf(dataMatrix(), QStringLiteral(R"({"quietZone": "refuse"})"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(CodeClearance::refusesIntrusions(refused.get()));
    QString error;
    const auto again = Doc::DocumentReader::readData(Doc::DocumentWriter::toData(*refused), QStringLiteral("again.vxdoc"),
                                                     QString(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_TRUE(CodeClearance::refusesIntrusions(again.get()));

    QString bad;
    EXPECT_FALSE(Doc::DocumentReader::readData(R"({"format": "vxdoc", "version": 1, "document": {"quietZone": "stop"},
 "layers": [{"id": 1}], "entities": []})", QStringLiteral("bad.vxdoc"), QString(), &bad));
    EXPECT_TRUE(bad.contains(QLatin1String("document.quietZone"))) << bad.toStdString();
    EXPECT_TRUE(bad.contains(QLatin1String("warn, refuse"))) << bad.toStdString();
}

} // namespace
