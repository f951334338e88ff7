/*
 * Checks how documents are read from the vxdoc JSON text and written back to it. One group of
 * tests breaks a small valid text in a single place and expects one message that names the place
 * and the value, with no document returned. Another reads the same entities by two routes and
 * expects the same document or the same message from both. The writing tests compare the bytes
 * with the indented JSON tree and with the digest kept by the document, and the remaining tests
 * follow documents through saving, failing to save and loading again. Every test builds its own
 * documents, and the texts they share are only read.
 */
#include "DocBuilder.h"

#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/BarcodeEntity.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentWriter.h"
#include "doc/ProgressJournal.h"
#include "doc/Storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Doc;
using TestSupport::DocBuilder;

namespace {

// The examples are looked up under VX_SOURCE_DIR, or under the current folder when it is not set,
// so without the variable the tests have to be started from the source folder.
QString examplePath(const char* name)
{
    return QDir(qEnvironmentVariable("VX_SOURCE_DIR", QStringLiteral("."))).filePath(QStringLiteral("examples/")
                                                                                   + QLatin1String(name));
}

// A valid document to break one field at a time.
const char* kGood = R"({
  "format": "vxdoc", "version": 1,
  "layers": [{"id": 1, "name": "L", "markParams": {"power": 50}}],
  "entities": [
    {"kind": "path", "id": 5, "layer": 1, "polygons": [[[0,0],[1,0],[1,1]]]},
    {"kind": "path", "id": 6, "layer": 1, "polylines": [[[0,0],[2,0]]]},
    {"kind": "text", "id": 7, "layer": 1, "segments": [{"type": "fixed", "text": "A"},
                                                      {"type": "serial", "start": 1, "step": 1, "end": 9}]}
  ]
})";

// One edit of kGood that makes it invalid. The field path and the offending value are looked for
// separately in the message, so the words between them may change without touching the table.
struct BadCase
{
    const char* name;
    const char* from; // text replaced in kGood
    const char* to;
    const char* place; // expected in the message
    const char* value; // expected in the message
};

class BadFile : public ::testing::TestWithParam<BadCase> {};

} // namespace

// The starting point for the BadFile rows: the text they edit has to be valid, or a message could
// come from a fault that no row put there.
TEST(DocumentFile, GoodTextReads)
{
    QString error;
    auto doc = DocumentReader::readData(kGood, QStringLiteral("good.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_EQ(doc->storage()->queryInfiniteDrawEntities(), QList<int>({5, 6, 7}));
    // The fixed A followed by the serial, which starts at 1.
    EXPECT_EQ(doc->storage()->queryEntity(7)->contentText(), QStringLiteral("A1"));
    // Filling the storage while reading must not count as a change made by the user of the
    // document.
    EXPECT_FALSE(doc->storage()->isModified());
}

// Applies the edit of the row, reads the text and expects a null document and a message that
// begins with the file name, then holds the place and the value.
TEST_P(BadFile, OneClearMessageAndNoDocument)
{
    const BadCase& c = GetParam();
    QByteArray text(kGood);
    // A pattern that is not found would leave the text valid and test nothing, so the row fails
    // here by name.
    ASSERT_TRUE(text.contains(c.from)) << c.name;
    // This replaces every occurrence, so a pattern has to be long enough to match only the entity
    // it is meant for, as "id" together with "layer" does.
    text.replace(c.from, c.to);
    QString error;
    auto doc = DocumentReader::readData(text, QStringLiteral("bad.vxdoc"), QString(), &error);
    EXPECT_FALSE(doc);
    EXPECT_TRUE(error.startsWith(QStringLiteral("bad.vxdoc: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.place))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.value))) << error.toStdString();
}

// Places count from 0, so entities[2] is the text with id 7. Many rows add a field by replacing
// the id and layer of entity 6 with the same two keys and one more. A repeated id is charged to
// the second entity that uses it. The number 2147483647 is the largest 32-bit int, so one more
// would overflow. The value -9.2e18 is whole and fits in 64 bits but not in 32, while 1e300 fits
// in neither; both must be refused just as the fraction 1.5 is.
INSTANTIATE_TEST_SUITE_P(
    Messages, BadFile,
    ::testing::Values(
        // a missing closing bracket: the position of the break
        BadCase{"brokenJson", "\"L\",", "\"L\" ", "line 3, column", "broken JSON"},
        // an entity kind nobody knows
        BadCase{"unknownKind", "\"kind\": \"text\"", "\"kind\": \"circle\"", "entities[2].kind", "\"circle\""},
        // a required field left out
        BadCase{"missingLayer", "\"id\": 6, \"layer\": 1,", "\"id\": 6,", "entities[1].layer", "missing"},
        // a field of the wrong type
        BadCase{"wrongType", "\"id\": 5, \"layer\": 1", "\"id\": 5, \"layer\": \"one\"", "entities[0].layer", "\"one\""},
        // a serial step of 0 never advances
        BadCase{"zeroStep", "\"step\": 1", "\"step\": 0", "entities[2].segments[1].step", "0"},
        // a value out of range inside a record
        BadCase{"recordRange", "{\"power\": 50}", "{\"power\": -5}", "layers[0].markParams.power", "-5"},
        // a record field of the wrong type
        BadCase{"recordType", "{\"power\": 50}", "{\"power\": true}", "layers[0].markParams.power", "true"},
        // a misspelt key is not ignored
        BadCase{"unknownField", "\"polylines\"", "\"polyline\"", "entities[1].polyline", "unknown field"},
        // a layer that does not exist
        BadCase{"noSuchLayer", "\"id\": 5, \"layer\": 1", "\"id\": 5, \"layer\": 9", "entities[0].layer", "9"},
        // an identifier used twice
        BadCase{"duplicateId", "\"id\": 6", "\"id\": 5", "entities[1].id", "5"},
        // a polygon of two points
        BadCase{"shortPolygon", "[[0,0],[1,0],[1,1]]", "[[0,0],[1,0]]", "entities[0].polygons[0]", "at least 3"},
        // a missing font
        BadCase{"missingFont", "\"segments\": [{\"type\": \"fixed\"",
                "\"font\": \"nosuchfont\", \"segments\": [{\"type\": \"fixed\"", "entities[2].font", "nosuchfont"},
        // a missing image
        BadCase{"missingImage", "{\"kind\": \"path\", \"id\": 6, \"layer\": 1, \"polylines\": [[[0,0],[2,0]]]}",
                "{\"kind\": \"image\", \"id\": 6, \"layer\": 1, \"file\": \"gone.png\", \"width\": 5}",
                "entities[1].file", "gone.png"},
        // seven digits would be an EAN-8, not the EAN-13 asked for
        BadCase{"eanOfSevenDigits", "{\"kind\": \"path\", \"id\": 6, \"layer\": 1, \"polylines\": [[[0,0],[2,0]]]}",
                "{\"kind\": \"barcode\", \"id\": 6, \"layer\": 1, \"symbology\": \"ean13\", "
                "\"segments\": [{\"type\": \"fixed\", \"text\": \"9638507\"}]}",
                "entities[1].segments", "EAN-13 takes 12 digits, or 13 with their check digit (7 given)"},
        // the outline switch is a yes or no
        BadCase{"outlineNotABool", "{\"kind\": \"path\", \"id\": 6, \"layer\": 1, \"polylines\": [[[0,0],[2,0]]]}",
                "{\"kind\": \"barcode\", \"id\": 6, \"layer\": 1, \"symbology\": \"qr\", \"outline\": 1, "
                "\"segments\": [{\"type\": \"fixed\", \"text\": \"A\"}]}",
                "entities[1].outline", "1"},
        // the wrong format tag
        BadCase{"wrongFormat", "\"vxdoc\"", "\"other\"", "format", "\"other\""},
        // identifiers whose successor (a fresh identifier) would overflow
        BadCase{"entityIdTooLarge", "\"id\": 5, \"layer\": 1", "\"id\": 2147483647, \"layer\": 1", "entities[0].id",
                "2147483647"},
        BadCase{"layerIdTooLarge", "{\"id\": 1, \"name\"", "{\"id\": 2147483647, \"name\"", "layers[0].id", "2147483647"},
        BadCase{"fileLineTooLarge", "{\"type\": \"fixed\", \"text\": \"A\"}",
                "{\"type\": \"file\", \"file\": \"x.txt\", \"line\": 2147483647}", "entities[2].segments[0].line",
                "2147483647"},
        BadCase{"finishedCountTooLarge", "\"version\": 1,",
                "\"version\": 1, \"document\": {\"printCount\": {\"finishedCount\": 2147483647}},",
                "document.printCount.finishedCount", "2147483647"},
        BadCase{"placementOffsetHuge", "\"id\": 6, \"layer\": 1,", "\"id\": 6, \"layer\": 1, \"placement\": [1, 0, 0, 1, -1e300, 0],",
                "entities[1].placement[4]", "out of range"},
        // integers that are not integers are refused, not replaced by defaults
        BadCase{"fillIntegerFraction", "\"id\": 6, \"layer\": 1,", "\"id\": 6, \"layer\": 1, \"fills\": [{\"fill\": {\"loopType\": 1.5}}],",
                "entities[1].fills[0].fill.loopType", "expected an integer"},
        BadCase{"fillIntegerHuge", "\"id\": 6, \"layer\": 1,", "\"id\": 6, \"layer\": 1, \"fills\": [{\"fill\": {\"repeatCount\": 1e300}}],",
                "entities[1].fills[0].fill.repeatCount", "expected an integer"},
        BadCase{"fillIntegerHugeNegative", "\"id\": 6, \"layer\": 1,",
                "\"id\": 6, \"layer\": 1, \"fills\": [{\"fill\": {\"overralCalcType\": -9.2e18}}],",
                "entities[1].fills[0].fill.overralCalcType", "expected an integer"},
        // fill lines closer than a spot resolves (and rings that would take seconds)
        BadCase{"fillSpacingTiny", "\"id\": 6, \"layer\": 1,", "\"id\": 6, \"layer\": 1, \"fills\": [{\"fill\": {\"spacing\": 1e-9}}],",
                "entities[1].fills[0].fill.spacing", "out of range 0.001..1000 mm"},
        // characters the font lacks would be left out of the mark
        BadCase{"charactersTheFontLacks", "\"text\": \"A\"", "\"text\": \"A\u4e2d\u6587B\"", "entities[2].font",
                "has no glyph for"},
        BadCase{"negativeSpiral", "{\"power\": 50}", "{\"power\": 50}, \"spiral\": {\"diameter\": -1}",
                "layers[0].spiral.diameter", "-1"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

namespace {

// Documents whose entities are read one at a time from their places in the
// text; the reader must give what the tree of the whole text gives.
struct PartsCase
{
    // Also the name of the test, so it has to be unique in the table and free of spaces and
    // punctuation.
    const char* name;
    const char* entities; // the text after "entities":, from the next line on
    // Whether the text is valid. The test checks this on the whole-tree reading, then holds the
    // reading by parts to the same outcome.
    bool good;
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

class ReadByParts : public ::testing::TestWithParam<PartsCase> {};

QByteArray partsDocument(const char* entities, bool escapedKey)
{
    // An entities key written with an escape is one the scan does not
    // follow: that document is read from the tree of the whole text.
    return QByteArray("{\"format\": \"vxdoc\", \"version\": 1,\n"
                      "\"layers\": [{\"id\": 1, \"name\": \"L\"}],\n")
        + (escapedKey ? "\"entit\\u0069es\":\n" : "\"entities\":\n") + entities;
}

} // namespace

// Reads one text by both routes and compares the results, so the whole-tree reading serves as the
// reference and no message has to be written out in the table.
TEST_P(ReadByParts, SameDocumentOrMessageAsTheWholeTree)
{
    const PartsCase& c = GetParam();
    QString partsError;
    QString wholeError;
    auto parts = DocumentReader::readData(partsDocument(c.entities, false), QStringLiteral("d.vxdoc"), QString(),
                                          &partsError);
    auto whole = DocumentReader::readData(partsDocument(c.entities, true), QStringLiteral("d.vxdoc"), QString(),
                                          &wholeError);
    EXPECT_EQ(bool(whole), c.good) << wholeError.toStdString();
    // Holds for good texts too: neither reading may leave a message when it succeeds.
    EXPECT_EQ(partsError, wholeError);
    // Stops here if only one of the two succeeded, as the comparison below needs both documents.
    ASSERT_EQ(bool(parts), bool(whole));
    if (parts) {
        // Documents are compared by what the writer makes of them, which covers all that is saved;
        // the list of ids then checks the order in which the entities are drawn.
        EXPECT_EQ(DocumentWriter::toData(*parts), DocumentWriter::toData(*whole));
        EXPECT_EQ(parts->storage()->queryInfiniteDrawEntities(), whole->storage()->queryInfiniteDrawEntities());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadByParts,
    ::testing::Values(
        PartsCase{"twoEntities",
                  "[{\"kind\": \"path\", \"id\": 5, \"layer\": 1, \"polylines\": [[[0,0],[1,1]]]},\n"
                  " {\"kind\": \"text\", \"id\": 6, \"layer\": 1, \"segments\": [{\"type\": \"fixed\", \"text\": \"A\"}]}]}",
                  true},
        // brackets, commas, quotes and backslashes inside strings are text
        PartsCase{"separatorsInStrings",
                  "[{\"kind\": \"path\", \"id\": 5, \"layer\": 1, \"name\": \"a]},{\\\"b\\\\\", "
                  "\"polylines\": [[[0,0],[1,1]]]}]}",
                  true},
        PartsCase{"compactAndUnicode",
                  "[{\"kind\":\"path\",\"id\":5,\"layer\":1,\"name\":\"\xc3\xa9t\xc3\xa9 \\u00e9\","
                  "\"polylines\":[[[0,0],[1,1]]]}]}",
                  true},
        PartsCase{"groupWithMembers",
                  "[\n {\"kind\": \"group\", \"id\": 20, \"layer\": 1, \"members\": [\n"
                  "   {\"kind\": \"path\", \"id\": 21, \"polylines\": [[[0,0],[1,1]]]},\n"
                  "   {\"kind\": \"path\", \"id\": 22, \"polylines\": [[[0,0],[2,2]]]}]}\n ]\n}\n",
                  true},
        PartsCase{"noEntities", "[ ]}", true},
        PartsCase{"keysAfterTheEntities", "[{\"kind\": \"path\", \"id\": 5, \"layer\": 1, \"polylines\": [[[0,0],[1,1]]]}],\n"
                  "\"document\": {\"printCount\": {\"total\": 3}}}", true},
        // faults: the same message as from the whole tree
        PartsCase{"missingComma", "[{\"kind\": \"path\", \"id\": 5, \"layer\": 1, \"polylines\": [[[0,0],[1,1]]]}\n"
                  " {\"kind\": \"path\", \"id\": 6, \"layer\": 1, \"polylines\": [[[0,0],[1,1]]]}]}", false},
        PartsCase{"trailingComma", "[{\"kind\": \"path\", \"id\": 5, \"layer\": 1, \"polylines\": [[[0,0],[1,1]]]},\n]}",
                  false},
        PartsCase{"unclosedString", "[{\"kind\": \"path\", \"id\": 5, \"layer\": 1, \"name\": \"a}]}", false},
        PartsCase{"brokenInsideAnElement", "[{\"kind\": \"path\", \"id\": 5, \"layer\": 1, \"polylines\": [[[0,0],[1,1]}]]}",
                  false},
        PartsCase{"textAfterTheEnd", "[]} x", false},
        PartsCase{"elementNotAnObject", "[5]}", false},
        PartsCase{"entitiesNotAnArray", "{}}", false},
        PartsCase{"readerFaultInAnElement", "[{\"kind\": \"path\", \"id\": 5, \"layer\": 9, \"polylines\": [[[0,0],[1,1]]]}]}",
                  false}),
    [](const ::testing::TestParamInfo<PartsCase>& p) { return std::string(p.param.name); });

// Opens the examples by path, as a user would, and expects each to have something to draw and to
// remember where it came from.
TEST(DocumentFile, ExamplesLoad)
{
    for (const char* name : {"serial-plate.vxdoc", "grayscale-image.vxdoc", "groups-and-layers.vxdoc"}) {
        QString error;
        auto doc = Document::open(examplePath(name), &error);
        ASSERT_TRUE(doc) << name << ": " << error.toStdString();
        EXPECT_FALSE(doc->storage()->queryInfiniteDrawEntities().isEmpty()) << name;
        EXPECT_TRUE(doc->filePath().endsWith(QLatin1String(name)));
    }
}

namespace {

//! A document of `count` entities, serial texts and paths in turn: enough
//! for the writer to convert its entities on several threads.
QByteArray manyEntities(int count)
{
    // Entity ids start at 2 and follow the index. Index 0 gives a text with id 2 whose serial
    // starts at 2 and shows 000002; index 1 gives a path with id 3 from (0, 3) to (1.5, 0.25).
    // Every entity thus differs from the others, so one written twice, left out or put in the
    // wrong order changes the bytes.
    QByteArray text("{\"format\": \"vxdoc\", \"version\": 1, \"layers\": [{\"id\": 1}], \"entities\": [");
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        const QByteArray id = QByteArray::number(i + 2);
        if (i % 2 == 0)
            text += "{\"kind\": \"text\", \"id\": " + id + ", \"layer\": 1, \"name\": \"t" + id
                + "\", \"segments\": [{\"type\": \"serial\", \"start\": " + id + ", \"step\": 1, \"digits\": 6}]}";
        else
            text += "{\"kind\": \"path\", \"id\": " + id + ", \"layer\": 1, \"polylines\": [[[0," + id + "],[1.5,"
                + QByteArray::number(i * 0.25) + "]]]}";
    }
    return text + "]}";
}

} // namespace

// Uses Qt's own indented output of the whole tree as the reference, so the writer's way of putting
// the text together has to agree with it on indentation, commas and escapes.
TEST(DocumentFile, WrittenTextIsTheIndentedTreeOfTheDocument)
{
    // The file is written an entity at a time; its bytes are those of the
    // document's whole tree in the indented form.
    struct Case
    {
        // A file name in the examples folder when text is empty, otherwise only a label for the
        // messages.
        const char* name;
        QByteArray text; // empty: the example file of that name
    };
    // The empty array is a form of its own in the indented output. The strings with breaks hold a
    // line feed, spaces and a closing bracket, much like the end of an indented array or object,
    // so a writer that looked for such places in the finished text would be misled by them. The
    // 9000 entities cover the joining of parts made on different threads, which must come out in
    // document order.
    const Case cases[] = {
        {"plate.vxdoc", {}},
        {"serial-plate.vxdoc", {}},
        {"groups-and-layers.vxdoc", {}},
        {"grayscale-image.vxdoc", {}},
        {"noEntities", "{\"format\": \"vxdoc\", \"version\": 1, \"layers\": [{\"id\": 1}], \"entities\": []}"},
        {"stringsWithBreaksAndQuotes",
         "{\"format\": \"vxdoc\", \"version\": 1, \"layers\": [{\"id\": 1, \"name\": \"a\\n    ]\"}], \"entities\": ["
         "{\"kind\": \"text\", \"id\": 3, \"layer\": 1, \"name\": \"x\\n        }\\\"\", "
         "\"segments\": [{\"type\": \"fixed\", \"text\": \"A\\nB\"}]}, "
         "{\"kind\": \"path\", \"id\": 4, \"layer\": 1, \"polylines\": [[[0,0],[1,1]]]}]}"},
        {"manyEntitiesOnSeveralThreads", manyEntities(9000)},
    };
    for (const Case& c : cases) {
        QString error;
        std::unique_ptr<Document> doc;
        if (c.text.isEmpty())
            doc = Document::open(examplePath(c.name), &error);
        else
            doc = DocumentReader::readData(c.text, QString::fromLatin1(c.name), QString(), &error);
        ASSERT_TRUE(doc) << c.name << ": " << error.toStdString();
        // toJson() builds the tree in one piece, while toData() is the writer's own route to the
        // bytes; both start from the same document.
        const QByteArray tree = QJsonDocument(DocumentWriter::toJson(*doc)).toJson(QJsonDocument::Indented);
        EXPECT_EQ(DocumentWriter::toData(*doc), tree) << c.name;
    }
}

// Saves a small and a large document and compares three things: the bytes on disk, the text the
// writer gives in memory and the digest the document reports after the save.
TEST(DocumentFile, SaveGivesTheDigestOfTheBytesItWrote)
{
    // The save hashes the file as it writes it, part by part: the journal
    // written after it is bound to exactly these bytes.
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {{"fewEntities", manyEntities(3)}, {"manyEntitiesOnSeveralThreads", manyEntities(9000)}};
    // One folder serves both cases and is removed with its files when the test ends, so each case
    // needs a file name of its own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        QString error;
        std::unique_ptr<Document> doc = DocumentReader::readData(c.text, QString::fromLatin1(c.name), QString(), &error);
        ASSERT_TRUE(doc) << c.name << ": " << error.toStdString();
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".vxdoc"));
        ASSERT_TRUE(doc->saveAs(path, &error)) << c.name << ": " << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Checked before the digest: it shows that the file is complete, so a wrong digest below
        // points to the hashing and not to the writing.
        EXPECT_EQ(bytes, DocumentWriter::toData(*doc)) << c.name;
        // The digest is worked out afresh from the bytes read back, with the same function the
        // journal uses, and not from anything the document remembers.
        EXPECT_EQ(doc->fileDigest(), ProgressJournal::digest(bytes)) << c.name;
    }
}

// The first text written is the reference and not the example file, whose own spacing and key
// order may differ from what the writer gives.
TEST(DocumentFile, SaveAndLoadRoundTrip)
{
    // Every example written, read back and written again gives the same text.
    for (const char* name : {"serial-plate.vxdoc", "grayscale-image.vxdoc", "groups-and-layers.vxdoc"}) {
        QString error;
        auto doc = Document::open(examplePath(name), &error);
        ASSERT_TRUE(doc) << error.toStdString();
        const QByteArray first = DocumentWriter::toData(*doc);
        // Text in memory has no folder of its own, so the folder of the example is passed along
        // for the files that a document names, such as the picture of the image example.
        auto again = DocumentReader::readData(first, QString::fromLatin1(name), QFileInfo(examplePath(name)).absolutePath(), &error);
        ASSERT_TRUE(again) << name << ": " << error.toStdString();
        EXPECT_EQ(DocumentWriter::toData(*again), first) << name;
    }
}

// One code has the outline switch and one leaves it out, so the test covers the value kept as well
// as the default of false.
TEST(DocumentFile, BarcodeOutlineIsKeptOnSave)
{
    const QByteArray text = R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [
        {"kind": "barcode", "id": 2, "layer": 1, "symbology": "qr", "outline": true,
         "segments": [{"type": "fixed", "text": "A"}]},
        {"kind": "barcode", "id": 3, "layer": 1, "symbology": "qr", "segments": [{"type": "fixed", "text": "B"}]}]})";
    QString error;
    auto doc = DocumentReader::readData(text, QStringLiteral("codes.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    auto again = DocumentReader::readData(DocumentWriter::toData(*doc), QStringLiteral("codes.vxdoc"), QString(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_TRUE(again->storage()->queryEntity(2).dynamicCast<BarcodeEntity>()->outline());
    EXPECT_FALSE(again->storage()->queryEntity(3).dynamicCast<BarcodeEntity>()->outline());
    // The switch is left out of the file when it is off, so entity 3 must not gain a key it did
    // not have when it was read.
    EXPECT_FALSE(DocumentWriter::toData(*doc).contains("\"outline\": false")) << "only written when set";
}

// The serial starts at 10 with a step of 5, so three marks take it to 10 + 3 * 5 = 25. The
// document is saved once before the marks and once after, and the file opened at the end must hold
// the later state.
TEST(DocumentFile, SavedSerialContinuesWhereMarkingStopped)
{
    QTemporaryDir dir;
    DocBuilder b;
    b.addSerialText(QStringLiteral("N"), 10, 5, 1000, 0, false);
    auto doc = b.take();
    const QString path = dir.filePath(QStringLiteral("serial.vxdoc"));
    // The first save gives the document its path; the save() further down takes no path and writes
    // to this one.
    ASSERT_TRUE(doc->saveAs(path));
    DataUpdateRecorder rec;
    // One update for three marks, as after a run; it moves the serial on in memory only and leaves
    // the document marked as updated until it is saved.
    doc->doForNextUpdate(doc->storage()->queryInfiniteDrawEntities(), &rec, 3, nullptr);
    EXPECT_TRUE(doc->isUpdated());
    ASSERT_TRUE(doc->save());
    EXPECT_FALSE(doc->isUpdated());
    // Only the document itself is left in the folder: the temporary file was renamed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("serial.vxdoc")}));

    QString error;
    auto loaded = Document::open(path, &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    // The builder chose the id, so it is taken from the loaded document, which holds this one
    // entity.
    const int id = loaded->storage()->queryInfiniteDrawEntities().first();
    EXPECT_EQ(loaded->storage()->queryEntity(id)->contentText(), QStringLiteral("N25"));
}

// The folder does not exist, so the file cannot be created. The message has to name the path, and
// the document must not take over a path it never wrote to.
TEST(DocumentFile, FailedSaveKeepsTheOldFile)
{
    DocBuilder b;
    b.addSquare(0, 0, 1);
    QString error;
    EXPECT_FALSE(b.document()->saveAs(QStringLiteral("/nonexistent-dir/x.vxdoc"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("/nonexistent-dir/x.vxdoc")));
    EXPECT_TRUE(b.document()->filePath().isEmpty());
    // The failed saveAs() left the document without a path, so a plain save() has nowhere to write
    // and has to fail as well.
    EXPECT_FALSE(b.document()->save(&error));
}

// A member can be in the storage by itself and in its group at the same time. Writing both would
// give two copies of it after the next load, so the file may hold it only inside the group.
TEST(DocumentFile, SplitMembersAreSavedInsideTheirGroupOnly)
{
    DocBuilder b;
    auto g = b.addGroup({DocBuilder::square(0, 0, 1), DocBuilder::square(2, 0, 1)});
    Storage* s = b.document()->storage();
    // As the print side does before a run: the members become entities of their own.
    for (const auto& m : g->entities()) {
        // The old id is cleared before the member is handed to the storage, so it is added as an
        // entity with no id yet.
        m->setID(Core::Object::INVALID_ID);
        s->addEntity(m);
    }
    const QJsonObject json = DocumentWriter::toJson(*b.document());
    const QJsonArray entities = json.value(QStringLiteral("entities")).toArray();
    // The storage was given three entities, the group and its two squares, but only the group may
    // appear at the top level. The size is asserted first because at(0) below relies on it.
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities.at(0).toObject().value(QStringLiteral("members")).toArray().size(), 2);
}

// Ties the contents of two examples to fixed values, so an edit to those files that changes a
// name, an id or a text used here has to be made in this test too.
TEST(DocumentFile, ExampleContent)
{
    QString error;
    auto plate = Document::open(examplePath("serial-plate.vxdoc"), &error);
    ASSERT_TRUE(plate) << error.toStdString();
    Storage* s = plate->storage();
    EXPECT_EQ(s->queryEntityByName(QStringLiteral("serial"))->contentText(), QStringLiteral("SN 0001"));
    // The code shows the same number as the text but without the space, so the two contents are
    // compared separately.
    EXPECT_EQ(s->queryEntityByName(QStringLiteral("code"))->contentText(), QStringLiteral("SN0001"));
    EXPECT_EQ(s->queryEntityByName(QStringLiteral("logo"))->validFillMarkDatas().size(), 1);

    auto groups = Document::open(examplePath("groups-and-layers.vxdoc"), &error);
    ASSERT_TRUE(groups) << error.toStdString();
    Storage* gs = groups->storage();
    // The count includes layer 3, although marking is switched off for it.
    EXPECT_EQ(gs->queryInfiniteDrawLayers().size(), 3);
    EXPECT_TRUE(gs->queryLayer(3)->closeMark());
    EXPECT_EQ(gs->queryInfiniteDrawGroupEntities(), QList<int>({20, 30}));
    // The two groups are there to give both answers: 20 has to be split into its members and 30
    // does not. The raw pointer is good for the length of the call, since the shared pointer it
    // comes from lives until the end of the statement.
    EXPECT_TRUE(needSpiltObjectGroup(gs->queryEntity(20).data()));
    EXPECT_FALSE(needSpiltObjectGroup(gs->queryEntity(30).data()));
    EXPECT_EQ(gs->queryDocObjectDirect()->printCountData().total(), 10);
}
