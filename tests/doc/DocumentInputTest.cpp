// Input that would load and then mark nothing, mark a number twice or mark
// something else than written is refused when the file is read, with its
// place; the inputs near each of them still load.
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentWriter.h"
#include "doc/Entity.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace Doc;

namespace {

// Layer 1 marks, layer 2 is switched off; ENTITIES is replaced.
const char* kFrame = R"({"format": "vxdoc", "version": 1,
  "layers": [{"id": 1}, {"id": 2, "closeMark": true}],
  "entities": [ENTITIES]})";

// VX_PATH and VX_TEXT expand to bare raw string literals without parentheses, so a literal written
// right after them joins on at compile time. The length of VX_PATH counts: its 67 characters are
// part of the column the trailingPoint row expects.
#define VX_PATH R"({"kind": "path", "id": 9, "layer": 1, "polylines": [[[0,0],[1,0]]]})"
// The segment under test comes second, after a fixed "A", which is why the expected places read
// segments[1]. SEGMENT may also be an expression: in dateFormatLongRun its last literal joins with
// the closing "]}" before the strings are added.
#define VX_TEXT(SEGMENT) R"({"kind": "text", "id": 3, "layer": 1, "segments": [{"type": "fixed", "text": "A"}, )" SEGMENT "]}"

struct InputCase
{
    const char* name;
    // Owned as std::string because some rows are put together at run time, by image() or with a
    // format of 1 << 20 letters.
    std::string entities; //!< the entities array's elements
    const char* place;    //!< in the message; nullptr: the document loads
    const char* reason;   //!< in the message
};

// The rows share one directory with two small images. It serves as the base directory of every
// load here, so a row can name an image by its bare file name.
class DocumentInput : public ::testing::TestWithParam<InputCase>
{
public:
    // GoogleTest calls this once before the first row runs. An ASSERT that fails here leaves only
    // this function, after which the rows still have s_dir but may lack an image.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QImage light(8, 8, QImage::Format_Grayscale8);
        // Darkness is 255 minus the grey value, so 255 - 200 = 55. The rows sit on both sides of
        // that: ignoreLowerGrayscale 55 leaves no pixel and is refused, 54 leaves all of them and
        // loads.
        light.fill(200); // darkness 55
        ASSERT_TRUE(light.save(s_dir->filePath(QStringLiteral("light.png"))));
        QImage white(8, 8, QImage::Format_Grayscale8);
        white.fill(255);
        ASSERT_TRUE(white.save(s_dir->filePath(QStringLiteral("white.png"))));
    }
    static void TearDownTestSuite()
    {
        // Destroying the QTemporaryDir also deletes the directory with the images in it.
        delete s_dir;
        s_dir = nullptr;
    }
    static QTemporaryDir* s_dir;
};

QTemporaryDir* DocumentInput::s_dir = nullptr;

QByteArray documentWith(const std::string& entities)
{
    QByteArray text(kFrame);
    text.replace("ENTITIES", QByteArray::fromStdString(entities));
    return text;
}

// A row either loads or is refused with a message that begins with the document name and the
// place. The reason is looked for anywhere in the message, so the wording around it may change.
TEST_P(DocumentInput, RefusedWithItsPlaceOrLoaded)
{
    const InputCase& c = GetParam();
    QString error;
    auto doc = DocumentReader::readData(documentWith(c.entities), QStringLiteral("in.vxdoc"), s_dir->path(), &error);
    // Rows that must load end here, so their reason is not looked at and stays empty.
    if (!c.place) {
        EXPECT_TRUE(doc) << error.toStdString();
        return;
    }
    EXPECT_FALSE(doc);
    EXPECT_TRUE(error.startsWith(QStringLiteral("in.vxdoc: ") + QLatin1String(c.place))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
}

// Builds an image entity around a file name. The text in more goes in after the file value and has
// to bring its own leading comma; it may be empty.
std::string image(const char* file, const char* more)
{
    // The raw literal ends with the opening quote of the file name and the closing quote is added
    // after it, so image("white.png", "") ends in "file": "white.png"}.
    return std::string(R"({"kind": "image", "id": 4, "layer": 1, "width": 2, "file": ")") + file + "\"" + more + "}";
}

// Refused rows stand next to similar ones that load, so a check that is too strict fails as well
// as one that is too lax. Columns count from 1 and name the start of the number: in leadingPoint
// 54 characters of the entity come before .5, and with 15 characters of frame that gives column
// 70. A minus sign belongs to the number, so negativeLeadingPoint expects the same column.
const InputCase kInputCases[] = {
    // Numbers JSON does not have, taken by the parser; the place is the number's.
    {"trailingPoint", VX_PATH R"(, {"kind": "delay", "id": 5, "layer": 1, "ms": 4.})", "line 3, column 130",
     "broken JSON: illegal number"},
    {"leadingPoint", R"({"kind": "path", "id": 9, "layer": 1, "polylines": [[[.5,0],[1,0]]]})", "line 3, column 70",
     "broken JSON: illegal number"},
    {"negativeLeadingPoint", R"({"kind": "path", "id": 9, "layer": 1, "polylines": [[[-.5,0],[1,0]]]})",
     "line 3, column 70", "broken JSON: illegal number"},
    {"pointBeforeExponent", R"({"kind": "path", "id": 9, "layer": 1, "polylines": [[[1.e1,0],[1,0]]]})",
     "line 3, column 70", "broken JSON: illegal number"},
    {"pointsInsideStringsAndFullNumbers",
     R"({"kind": "path", "id": 9, "name": "4. and .5", "layer": 1, "polylines": [[[0.5,-0.5],[1.5e-3,4.0]]]})", nullptr, ""},
    // Date formats: letters that are no format letters would print as written.
    {"dateFormatOfOtherLetters", VX_TEXT(R"({"type": "date", "format": "YYYY-MM-DD"})"), "entities[0].segments[1].format",
     "'Y' at position 1 is not a format letter; the format letters are d, M, y, h, H, m, s, z, t, ap and AP"},
    {"dateFormatLongRun", VX_TEXT(R"({"type": "date", "format": ")" + std::string(1 << 20, 'd') + "\"}"),
     "entities[0].segments[1].format", "format of 1048576 characters is longer than 256"},
    {"dateFormatWithQuotedTextAndOtherScripts",
     R"({"kind": "barcode", "id": 3, "layer": 1, "symbology": "qr", "segments": )"
     R"([{"type": "date", "format": "'Lot' yyyy\u5e74MM\u6708dd\u65e5 hh:mm ap"}]})", nullptr, ""},
    // Serial positions a run cannot have left.
    {"serialCurrentBeforeStart", VX_TEXT(R"({"type": "serial", "start": 1, "end": 9, "current": 0})"),
     "entities[0].segments[1].current", "current lies before start 1 in the counting direction"},
    {"serialCurrentBeforeStartCountingDown",
     VX_TEXT(R"({"type": "serial", "start": 9, "step": -1, "end": 1, "current": 10})"),
     "entities[0].segments[1].current", "before start 9"},
    {"serialCurrentPastTheEndOfACycle",
     VX_TEXT(R"({"type": "serial", "start": 1, "end": 9, "resetAtEnd": true, "current": 25})"),
     "entities[0].segments[1].current", "past end 9"},
    {"serialStoppedPastItsEnd", VX_TEXT(R"({"type": "serial", "start": 1, "end": 9, "current": 10})"), nullptr, ""},
    // Images whose every pixel stays blank.
    {"imageLighterThanItsThreshold", image("light.png", R"(, "ignoreLowerGrayscale": 55)"),
     "entities[0].ignoreLowerGrayscale", "no pixel of light.png is darker"},
    {"imageJustDarkerThanItsThreshold", image("light.png", R"(, "ignoreLowerGrayscale": 54)"), nullptr, ""},
    {"whiteImage", image("white.png", ""), "entities[0].file", "the image has no dark pixel"},
    {"monoImageWithAThreshold", image("light.png", R"(, "mode": "mono", "ignoreLowerGrayscale": 1)"),
     "entities[0].ignoreLowerGrayscale", "leaves every dot of the mono image blank"},
    // Pauses alone.
    {"onlyADelay", R"({"kind": "delay", "id": 5, "layer": 1, "ms": 20})", "entities", "nothing but delays would print"},
    {"delaysBesideContentOnAClosedLayer",
     R"({"kind": "delay", "id": 5, "layer": 1, "ms": 20}, {"kind": "path", "id": 9, "layer": 2, "polylines": [[[0,0],[1,0]]]})",
     "entities", "nothing but delays would print"},
    {"delaysInAGroup",
     R"({"kind": "group", "id": 6, "members": [{"kind": "delay", "id": 5, "layer": 1, "ms": 20}]})", "entities",
     "nothing but delays would print"},
    {"delayBesideContent", VX_PATH R"(, {"kind": "delay", "id": 5, "layer": 2, "ms": 20})" R"(, {"kind": "delay", "id": 7, "layer": 1, "ms": 20})",
     nullptr, ""},
    // A group placement that would move its members beyond what a placement holds.
    {"groupPlacementBeyondTheLimits",
     R"({"kind": "group", "id": 6, "placement": [1000, 0, 0, 1000, 0, 0], "members": [)"
     R"({"kind": "path", "id": 9, "layer": 1, "polylines": [[[0,0],[1,0]]], "placement": [2, 0, 0, 2, 0, 0]}]})",
     "entities[0].placement", "places member entities[0].members[0] out of range"},
};

#undef VX_TEXT
#undef VX_PATH

// The row name becomes the end of the test name, so it has to be unique within the table and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Input, DocumentInput, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& row) { return std::string(row.param.name); });

// A group's placement moves its members, in the file and in every save.
struct PlacementCase
{
    const char* name;
    const char* group; //!< a group whose only leaf is path 9 from (0,0) to (1,0)
    // The path is a line along x, so its region has no height, or no width once it is turned by a
    // quarter.
    QRectF region;     //!< of path 9, mm
};

class GroupPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

// Walks from the first drawn entity down through the first member of each group until the cast to
// a group gives null. Each list on the way must have an element, since first() must not be called
// on an empty list.
QSharedPointer<Entity> leaf(Storage* storage)
{
    QSharedPointer<Entity> e = storage->queryEntity(storage->queryInfiniteDrawEntities().first());
    while (auto group = e.dynamicCast<ObjectGroupEntity>())
        e = group->entities().first();
    return e;
}

// Checks the region after loading, then again after a save and a second load. A placement worked
// into the points and also written out again would show here: the offset row would come back at x
// 600 instead of 300.
TEST_P(GroupPlacement, MovesTheMembersAndIsKeptOnSave)
{
    const PlacementCase& c = GetParam();
    QString error;
    auto doc = DocumentReader::readData(documentWith(c.group), QStringLiteral("group.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const QSharedPointer<Entity> path = leaf(doc->storage());
    // Makes sure the walk ended at the path the expected region belongs to.
    EXPECT_EQ(path->getID(), 9);
    EXPECT_EQ(path->regionRect(), c.region);

    const QByteArray saved = DocumentWriter::toData(*doc);
    auto again = DocumentReader::readData(saved, QStringLiteral("saved.vxdoc"), QString(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(leaf(again->storage())->regionRect(), c.region);
    // Equal regions could still hide a save that spreads the placements differently each time, so
    // the second save must match the first byte for byte.
    EXPECT_EQ(DocumentWriter::toData(*again), saved);
}

// A placement [a, b, c, d, x, y] takes a point (px, py) to (a*px + c*py + x, b*px + d*py + y). In
// turnedAndOffset the end (1,0) therefore lands on (10,1). The innermost placement applies first:
// in the last row x runs 0..1, then 1..2 by the member, 2..4 by the inner group and 7..9 by the
// outer one, hence left 7 and width 2.
const PlacementCase kPlacementCases[] = {
    {"offset",
     R"({"kind": "group", "id": 6, "placement": [1, 0, 0, 1, 300, 0], "members": [)"
     R"({"kind": "path", "id": 9, "layer": 1, "polylines": [[[0,0],[1,0]]]}]})",
     QRectF(300, 0, 1, 0)},
    {"turnedAndOffset",
     R"({"kind": "group", "id": 6, "placement": [0, 1, -1, 0, 10, 0], "members": [)"
     R"({"kind": "path", "id": 9, "layer": 1, "polylines": [[[0,0],[1,0]]]}]})",
     QRectF(10, 0, 0, 1)},
    {"onTopOfTheMemberAndAnInnerGroup",
     R"({"kind": "group", "id": 6, "placement": [1, 0, 0, 1, 5, 0], "members": [)"
     R"({"kind": "group", "id": 7, "splitPrint": false, "placement": [2, 0, 0, 2, 0, 0], "members": [)"
     R"({"kind": "path", "id": 9, "layer": 1, "polylines": [[[0,0],[1,0]]], "placement": [1, 0, 0, 1, 1, 0]}]}]})",
     QRectF(7, 0, 2, 0)},
};

INSTANTIATE_TEST_SUITE_P(Groups, GroupPlacement, ::testing::ValuesIn(kPlacementCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& row) { return std::string(row.param.name); });

// Padding narrower than the range is a least width: each number of the
// range is marked once, in full, and the end stops the serial.
struct PaddingCase
{
    const char* name;
    // The least number of characters, filled up with zeros on the left; longer numbers are not
    // cut.
    int digits;
    QStringList firstTexts; //!< from current 8
    QStringList lastTexts;  //!< from current 9998, then stopped past the end
};

class SerialPadding : public ::testing::TestWithParam<PaddingCase>
{
};

// Answers the texts of up to the given number of marks. The first is the content as loaded, so
// four marks need three updates. The flag is written only when an update runs, so the caller has
// to give it a start value.
QStringList textsFrom(int digits, int current, int marks, bool* stopped)
{
    const QByteArray text = documentWith(QStringLiteral(
        R"({"kind": "text", "id": 3, "layer": 1, "segments": [{"type": "serial", "start": 1, "end": 9999, "digits": %1, "current": %2}]})")
                                             .arg(digits)
                                             .arg(current)
                                             .toStdString());
    QString error;
    auto doc = DocumentReader::readData(text, QStringLiteral("pad.vxdoc"), QString(), &error);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the empty list returned below fails the comparison in the test too.
    EXPECT_TRUE(doc) << error.toStdString();
    if (!doc)
        return {};
    const QSharedPointer<Entity> e = doc->storage()->queryEntity(3);
    QStringList texts{e->contentText()};
    for (int i = 1; i < marks; ++i) {
        // Each update gets its own recorder, so an error found in it belongs to this step. Either
        // a false result or a recorded error counts as stopped.
        DataUpdateRecorder recorder;
        *stopped = !e->updateData(&recorder, 1, nullptr) || recorder.isUpdateError();
        // Leaves before the text is added, so the position past the end is not listed: from 9998
        // the first update gives 9999, the second stops, and two texts remain.
        if (*stopped)
            break;
        texts << e->contentText();
    }
    return texts;
}

// Starting at 8 covers the step from one digit to two, far from the end 9999, so nothing may stop.
// Starting at 9998 asks for one mark more than the range still has, so the serial must stop.
TEST_P(SerialPadding, EveryNumberOnceInFullAndStoppedAtTheEnd)
{
    const PaddingCase& c = GetParam();
    bool stopped = false;
    EXPECT_EQ(textsFrom(c.digits, 8, 4, &stopped), c.firstTexts);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(textsFrom(c.digits, 9998, 3, &stopped), c.lastTexts);
    EXPECT_TRUE(stopped);
}

// With digits 1 the number after 9 must read "10" and not lose a digit. From 9998 on all rows
// agree, because four digits already fill the widest padding.
const PaddingCase kPaddingCases[] = {
    {"oneDigit", 1, {"8", "9", "10", "11"}, {"9998", "9999"}},
    {"noPadding", 0, {"8", "9", "10", "11"}, {"9998", "9999"}},
    {"twoDigits", 2, {"08", "09", "10", "11"}, {"9998", "9999"}},
    {"fourDigits", 4, {"0008", "0009", "0010", "0011"}, {"9998", "9999"}},
};

INSTANTIATE_TEST_SUITE_P(Serials, SerialPadding, ::testing::ValuesIn(kPaddingCases),
                         [](const ::testing::TestParamInfo<PaddingCase>& row) { return std::string(row.param.name); });

// The marking API's set-text takes only a serial value the document can be
// read back with after a save.
struct SetSerialCase
{
    const char* name;
    const char* serial; //!< the serial segment
    const char* value;
    bool taken;
};

class SetSerialValue : public ::testing::TestWithParam<SetSerialCase>
{
};

// A refused value must leave the content as it was, and a taken one must show as given. In both
// cases the document is then saved and read back, which ties setTextData to the limits of the
// reader.
TEST_P(SetSerialValue, TakenOnlyWhenTheSavedDocumentLoads)
{
    const SetSerialCase& c = GetParam();
    const std::string entity = std::string(R"({"kind": "text", "id": 3, "layer": 1, "segments": [)") + c.serial + "]}";
    QString error;
    auto doc = DocumentReader::readData(documentWith(entity), QStringLiteral("set.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const QSharedPointer<Entity> e = doc->storage()->queryEntity(3);
    // Read before the call, since afterwards there would be nothing to compare a refused value
    // with.
    const QString before = e->contentText();
    EXPECT_EQ(e->setTextData(1, QString::fromLatin1(c.value)), c.taken);
    EXPECT_EQ(e->contentText(), c.taken ? QString::fromLatin1(c.value) : before);
    auto again = DocumentReader::readData(DocumentWriter::toData(*doc), QStringLiteral("saved.vxdoc"), QString(), &error);
    EXPECT_TRUE(again) << error.toStdString();
}

// The refusals match what the reader says about "current" in kInputCases: 9 lies before start 10,
// and 100 lies past end 99 of a serial that starts again there.
const SetSerialCase kSetSerialCases[] = {
    {"insideTheRange", R"({"type": "serial", "start": 1, "end": 99})", "42", true},
    {"beforeStart", R"({"type": "serial", "start": 10, "end": 99})", "9", false},
    {"pastTheEndOfACycle", R"({"type": "serial", "start": 1, "end": 99, "resetAtEnd": true})", "100", false},
    {"beyondTheLargestValue", R"({"type": "serial", "start": 1})", "1000000000000000", false},
};

INSTANTIATE_TEST_SUITE_P(Serials, SetSerialValue, ::testing::ValuesIn(kSetSerialCases),
                         [](const ::testing::TestParamInfo<SetSerialCase>& row) { return std::string(row.param.name); });

} // namespace
