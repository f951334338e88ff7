// Link segments: a content that shows another entity's current content,
// refused at load when it names no entity, itself or a cycle, and following
// its source through every change of contents.
#include "doc/BarcodeEntity.h"
#include "doc/ContentLinks.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentSummary.h"
#include "doc/Storage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Doc;

namespace {

// A plate: a serial text (10), a DataMatrix showing it (11), a text showing
// its number only (12) and a text on a switched-off layer that only feeds
// a link (13, shown by 14).
const char* kPlate = R"({
  "format": "vxdoc", "version": 1,
  "layers": [{"id": 1, "name": "L"}, {"id": 2, "name": "off", "closeMark": true}],
  "entities": [
    {"kind": "text", "id": 10, "layer": 1, "segments": [{"type": "fixed", "text": "SN "},
                                                       {"type": "serial", "start": 1, "end": 20, "digits": 4, "resetAtEnd": true}]},
    {"kind": "barcode", "id": 11, "layer": 1, "symbology": "datamatrix", "origin": [0, 10],
     "segments": [{"type": "link", "entity": 10}]},
    {"kind": "text", "id": 12, "layer": 1, "origin": [0, 20],
     "segments": [{"type": "fixed", "text": "#"}, {"type": "link", "entity": 10, "from": 3, "length": 4}]},
    {"kind": "text", "id": 13, "layer": 2, "segments": [{"type": "serial", "start": 500}]},
    {"kind": "text", "id": 14, "layer": 1, "origin": [0, 30], "segments": [{"type": "link", "entity": 13}]}
  ]
})";

// The entity is used without a check, so the id has to exist in the document.
QString content(const Document& doc, int id)
{
    return doc.storage()->queryEntity(id)->contentText();
}

// One edit of kPlate that makes a link invalid, and the part of the message that must name the
// entity at fault.
struct BadLinkCase
{
    const char* name;
    const char* from; // text replaced in kPlate
    const char* to;
    const char* expected; // in the message, after the file name
};

void PrintTo(const BadLinkCase& c, std::ostream* os) { *os << c.name; }

class BadLink : public ::testing::TestWithParam<BadLinkCase> {};

// The closing brace in the first pattern matters: entity 12 also links to 10 but goes on with a
// comma, so only entity 11 is changed. Places count from 0 in file order, so entities[3] is id 13.
// A cycle is reported at the first entity of it in the file, with the chain written out, as 13 ->
// 14 -> 13. The last row fails earlier, on the type of the field, and so names the segment.
const BadLinkCase kBadLinks[] = {
    {"missingEntity", R"("type": "link", "entity": 10})", R"("type": "link", "entity": 99})",
     "entities[1]: entity 11 links to entity 99, which does not exist"},
    {"itself", R"("type": "link", "entity": 10})", R"("type": "link", "entity": 11})",
     "entities[1]: entity 11 links to itself"},
    {"cycleOfTwo", R"("segments": [{"type": "serial", "start": 500}])", R"("segments": [{"type": "link", "entity": 14}])",
     "entities[3]: entity 13 links to its own content through a cycle of links (13 -> 14 -> 13)"},
    {"cycleThroughTheCode", R"({"type": "fixed", "text": "SN "},)", R"({"type": "link", "entity": 11},)",
     "entities[0]: entity 10 links to its own content through a cycle of links (10 -> 11 -> 10)"},
    {"notANumber", R"("type": "link", "entity": 10})", R"("type": "link", "entity": "ten"})",
     "entities[1].segments[0].entity"},
};

} // namespace

// Makes one edit, reads the result and expects no document and a message that starts with the file
// name.
TEST_P(BadLink, RefusedAtLoadNamingTheEntity)
{
    const BadLinkCase& c = GetParam();
    QByteArray text(kPlate);
    // replace() does nothing when the pattern is absent, so this catches a row that no longer
    // matches kPlate instead of letting it test the good text.
    ASSERT_TRUE(text.contains(c.from)) << c.name;
    text.replace(c.from, c.to);
    QString error;
    auto doc = DocumentReader::readData(text, QStringLiteral("bad.vxdoc"), QString(), &error);
    EXPECT_FALSE(doc);
    EXPECT_TRUE(error.startsWith(QStringLiteral("bad.vxdoc: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, BadLink, ::testing::ValuesIn(kBadLinks),
                         [](const ::testing::TestParamInfo<BadLinkCase>& row) { return std::string(row.param.name); });

// Turns entity 13 from a text into a path, which is valid by itself. The fault is charged to
// entity 14, whose link now points at something without text.
TEST(ContentLinks, LinkToAnEntityWithoutTextIsRefused)
{
    QByteArray text(kPlate);
    text.replace(R"({"kind": "text", "id": 13, "layer": 2, "segments": [{"type": "serial", "start": 500}]})",
                 R"({"kind": "path", "id": 13, "layer": 2, "polylines": [[[0,0],[1,0]]]})");
    QString error;
    EXPECT_FALSE(DocumentReader::readData(text, QStringLiteral("bad.vxdoc"), QString(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("entities[4]: entity 14 links to entity 13, which has no text content")))
        << error.toStdString();
}

namespace {

// One way of changing the document and the two source texts expected after it. The texts of the
// linking entities are not listed, since the test derives them from these.
struct FollowCase
{
    const char* name;
    std::function<void(Document&)> change;
    const char* serial; // the source's text afterwards
    const char* hidden; // entity 13's text afterwards
};

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class FollowsItsSource : public ::testing::TestWithParam<FollowCase> {};

// The entities that print (13 is on a switched-off layer).
const QList<int> kPrinted = {10, 11, 12, 14};

// Moves the document on by a number of marks in a single update. An ASSERT in here leaves only
// this helper, so the calling test still goes on to its own checks.
void advance(Document& doc, int marks)
{
    DataUpdateRecorder recorder;
    ASSERT_TRUE(doc.doForNextUpdate(kPrinted, &recorder, marks, nullptr)) << recorder.errorText().toStdString();
}

// The numbers follow from the two serials, which start at 1 and 500. Three marks at once give 4
// and 503. Twenty marks take the first serial past its end of 20 and back to 1, while the second
// has no end given and reaches 520. Entity 13 is not in kPrinted, so it moves only because entity
// 14, which is, links to it.
const FollowCase kFollow[] = {
    {"whenLoaded", [](Document&) {}, "SN 0001", "500"},
    {"afterOneMark", [](Document& d) { advance(d, 1); }, "SN 0002", "501"},
    {"afterThreeMarksAtOnce", [](Document& d) { advance(d, 3); }, "SN 0004", "503"},
    {"afterTheSerialStartsAgainAtItsEnd", [](Document& d) { advance(d, 20); }, "SN 0001", "520"},
    {"afterTheSourceIsSetFromOutside",
     [](Document& d) {
         // Index 2 is the serial, the second segment of entity 10; the value 17 is shown with its
         // four digits as 0017.
         ASSERT_TRUE(d.storage()->queryEntity(10)->setTextData(2, QStringLiteral("17")));
         // The source was changed directly and not by an update, so the links are brought up to
         // date by this call before the test compares them.
         ASSERT_TRUE(ContentLinks::resolve(d.storage()));
     },
     "SN 0017", "500"},
    {"afterTheLinkerAloneIsAdvanced",
     [](Document& d) {
         // Only entity 14 is named, yet its source has to advance with it: two marks take 13 from
         // 500 to 502. Entity 10 is neither named nor linked from 14 and stays at 1.
         DataUpdateRecorder recorder;
         d.doForNextUpdate({14}, &recorder, 2, nullptr);
     },
     "SN 0001", "502"},
    {"afterSavingAndReading",
     [](Document& d) {
         // Five marks give SN 0006 and 505, so the file is written from contents that differ from
         // those first loaded.
         advance(d, 5);
         QTemporaryDir dir;
         // The temporary folder goes away when the lambda returns, so the file has to be read back
         // in here; the checks after it use only the document in memory.
         ASSERT_TRUE(d.saveAs(dir.filePath(QStringLiteral("plate.vxdoc"))));
         QString error;
         auto again = DocumentReader::read(d.filePath(), &error);
         ASSERT_TRUE(again) << error.toStdString();
         // The file keeps the links, not their texts.
         QFile file(d.filePath());
         ASSERT_TRUE(file.open(QIODevice::ReadOnly));
         const QByteArray saved = file.readAll();
         EXPECT_TRUE(saved.contains("\"type\": \"link\"")) << saved.constData();
         // Entity 10 is stored as a fixed part and a serial, so its joined text would appear in
         // the file only if a linking entity had saved what it shows.
         EXPECT_FALSE(saved.contains("SN 0006")) << saved.constData();
         for (int id : {10, 11, 12, 13, 14})
             EXPECT_EQ(content(*again, id), content(d, id)) << id;
     },
     "SN 0006", "505"},
};

} // namespace

// Loads a fresh plate for each row, changes it and compares all five entities, sources and linkers
// alike.
TEST_P(FollowsItsSource, EveryLinkShowsItsSourcesContent)
{
    const FollowCase& c = GetParam();
    QString error;
    auto doc = DocumentReader::readData(kPlate, QStringLiteral("plate.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    c.change(*doc);
    EXPECT_EQ(content(*doc, 10), QLatin1String(c.serial));
    EXPECT_EQ(content(*doc, 11), QLatin1String(c.serial));
    // Entity 12 shows four characters from position 3 of its source, behind its own number sign:
    // SN 0004 gives #0004.
    EXPECT_EQ(content(*doc, 12), QStringLiteral("#") + QString::fromLatin1(c.serial).mid(3, 4));
    EXPECT_EQ(content(*doc, 13), QLatin1String(c.hidden));
    EXPECT_EQ(content(*doc, 14), QLatin1String(c.hidden));
}

INSTANTIATE_TEST_SUITE_P(Links, FollowsItsSource, ::testing::ValuesIn(kFollow),
                         [](const ::testing::TestParamInfo<FollowCase>& row) { return std::string(row.param.name); });

// The summary has to show what a link resolves to, and for a partial link the range as well:
// position 3 and 4 characters of SN 0001 are 0001.
TEST(ContentLinks, InspectShowsTheResolvedContentAndItsSource)
{
    QString error;
    auto doc = DocumentReader::readData(kPlate, QStringLiteral("plate.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const QString summary = DocumentSummary::describe(*doc);
    EXPECT_TRUE(summary.contains(QStringLiteral("text \"SN 0001\", linked to [10] = \"SN 0001\""))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("linked to [10] from 3, 4 characters = \"0001\""))) << summary.toStdString();
}

// Entity 11 becomes an EAN-13 made of eleven fixed digits and one character of the source, so the
// twelfth digit depends on the link.
TEST(ContentLinks, ALinkedCodeThatCannotTakeItsSourcesContentStopsTheUpdate)
{
    // An EAN-13 takes digits only: the source's next text is refused.
    QByteArray text(kPlate);
    text.replace(R"("symbology": "datamatrix")", R"("symbology": "ean13")");
    text.replace(R"("segments": [{"type": "link", "entity": 10}])",
                 R"("segments": [{"type": "fixed", "text": "40000000000"}, {"type": "link", "entity": 10, "from": 6, "length": 1}])");
    QString error;
    auto doc = DocumentReader::readData(text, QStringLiteral("plate.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    // Position 6 of SN 0001 is the 1, which makes twelve digits. left(12) leaves out the check
    // digit that the code adds behind them.
    EXPECT_EQ(content(*doc, 11).left(12), QStringLiteral("400000000001"));
    // Without the space after SN the source text is SN0001, six characters long. Position 6 now
    // lies past its end, and the code is left without its twelfth digit.
    doc->storage()->queryEntity(10)->setTextData(1, QStringLiteral("SN"));
    DataUpdateRecorder recorder;
    EXPECT_FALSE(ContentLinks::resolve(doc->storage(), &recorder));
    // status() is a set of flags, so the one of interest is picked out with & and others may be
    // set beside it.
    EXPECT_TRUE(recorder.status() & DataUpdateRecorder::ContentNotPrintable);
}
