// The document functions of the marking API: opening, listing entities and
// reading or replacing their texts on the active document; and the board id.
#include "QuorvelFixture.h"

#include "DocBuilder.h"
#include "app/Application.h"
#include "core/Settings.h"
#include "doc/DocumentWriter.h"
#include "doc/Entity.h"
#include "doc/Storage.h"

#include <QFile>

namespace QuorvelTest {
namespace {

// Checks the API calls that open a document, list entity names and read or replace texts, and the
// read of the board id. Set-up initialises the API on top of the base fixture, so a test here
// starts initialised but with no active document. It then activates a built document or opens a
// file written under the temporary home. Out-parameters are seeded with a known value before a
// call, which tells "left alone" from "set to empty". The linked text suite reuses the fixture and
// adds a parameter row.
class MarkApiDocument : public QuorvelFixture {
protected:
    void SetUp() override
    {
        QuorvelFixture::SetUp();
        // A fatal failure here keeps GoogleTest from running the test body, so the bodies need not
        // check for an initialised API.
        ASSERT_EQ(api.init(), 0);
    }

    //! Texts "first" and "second" both named "name", then a square named "shape".
    void activateTwins()
    {
        TestSupport::DocBuilder builder;
        builder.addText(QStringLiteral("first"))->setName(QStringLiteral("name"));
        builder.addText(QStringLiteral("second"))->setName(QStringLiteral("name"));
        builder.addSquare(0, 0, 5)->setName(QStringLiteral("shape"));
        activate(builder);
    }
};

TEST_F(MarkApiDocument, OpenAnswersWhyAFileWasNotOpened)
{
    // The answers tell the causes apart: 1 for an empty path, 2 for a file that does not exist, 3
    // for a file that is there but holds no document.
    EXPECT_EQ(api.openDocument(QString()), 1);
    EXPECT_EQ(api.openDocument(home.filePath(QStringLiteral("missing.vxdoc"))), 2);
    const QString bad = home.filePath(QStringLiteral("bad.vxdoc"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a document");
    // Closing flushes the buffered bytes; without it the open below could find an empty file.
    file.close();
    EXPECT_EQ(api.openDocument(bad), 3);
    EXPECT_EQ(App::Application::instance().activateDocument(), nullptr);

    TestSupport::DocBuilder builder;
    builder.addText(QStringLiteral("saved"))->setName(QStringLiteral("t"));
    const QString good = home.filePath(QStringLiteral("good.vxdoc"));
    // The builder's document is written but not activated, so the text read below can only come
    // from the opened file.
    ASSERT_TRUE(Doc::DocumentWriter::write(*builder.document(), good, nullptr));
    EXPECT_EQ(api.openDocument(good), 0);
    QString text;
    api.getText(QStringLiteral("t"), text);
    EXPECT_EQ(text, QStringLiteral("saved")) << "the opened document is the active one";
}

TEST_F(MarkApiDocument, EntitiesAreAppendedInOrderWithRepeatedNames)
{
    QStringList names{QStringLiteral("already")};
    api.getEntities(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("already")}) << "no active document: nothing";
    activateTwins();
    // The list still holds its seed: names are appended to it, and a repeated name is listed once
    // per entity.
    api.getEntities(names);
    EXPECT_EQ(names, (QStringList{"already", "name", "name", "shape"}));
}

TEST_F(MarkApiDocument, TextFunctionsActOnTheFirstEntityOfTheName)
{
    activateTwins();
    QString text;
    api.getText(QStringLiteral("name"), text);
    EXPECT_EQ(text, QStringLiteral("first"));

    EXPECT_TRUE(api.setText(QStringLiteral("name"), QStringLiteral("changed")));
    api.getText(QStringLiteral("name"), text);
    EXPECT_EQ(text, QStringLiteral("changed"));
    auto storage = App::Application::instance().activateDocument()->storage();
    const QList<int> ids = storage->queryInfiniteDrawEntities();
    // The second text is reached by its id, since a lookup by name would find the first one again.
    EXPECT_EQ(storage->queryEntity(ids[1])->contentText(), QStringLiteral("second")) << "the twin is untouched";

    text = QStringLiteral("kept");
    api.getText(QStringLiteral("Name"), text);
    EXPECT_EQ(text, QStringLiteral("kept")) << "names compare case-sensitively";
    EXPECT_FALSE(api.setText(QStringLiteral("missing"), QStringLiteral("x")));
    // An entity called "name" exists, so it is the index 7 that is refused here, not the name.
    EXPECT_FALSE(api.setTextAt(QStringLiteral("name"), 7, QStringLiteral("x"))) << "no such segment";
}

TEST_F(MarkApiDocument, TextFunctionsWithoutAnActiveDocumentChangeNothing)
{
    QString text(QStringLiteral("kept"));
    api.getText(QStringLiteral("name"), text);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_FALSE(api.setText(QStringLiteral("name"), QStringLiteral("x")));
    EXPECT_FALSE(api.setTextAt(QStringLiteral("name"), 0, QStringLiteral("x")));
}

TEST_F(MarkApiDocument, BoardIdComesFromTheHostsRunValue)
{
    // While no product id is set the seed survives. The value is read at the call, so setting it
    // after init is early enough.
    QByteArray id("unchanged");
    api.readBoardId(id);
    EXPECT_EQ(id, QByteArray("unchanged"));
    Core::Settings::instance()->setRunValue(Core::RunValue::productID, QByteArray("VX-0042"));
    api.readBoardId(id);
    EXPECT_EQ(id, QByteArray("VX-0042"));
}

} // namespace
} // namespace QuorvelTest

namespace QuorvelTest {
namespace {

// Index 0 of setTextAt replaces the whole content; segments count from 1. In "SN " followed by a
// four-digit serial, index 2 is the serial.
struct LinkedTextRow {
    const char* name;
    int index;         // setTextAt index on the source
    const char* text;  // the text set
    const char* serial; // the source's content afterwards
};
void PrintTo(const LinkedTextRow& row, std::ostream* os) { *os << row.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one of the fixture.
class MarkApiLinkedText : public MarkApiDocument, public ::testing::WithParamInterface<LinkedTextRow> {};

TEST_P(MarkApiLinkedText, ALinkShowsTheNewTextOfItsSourceAtOnce)
{
    const LinkedTextRow& row = GetParam();
    const QString path = home.filePath(QStringLiteral("plate.vxdoc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Entity 11 has a single segment, a link to entity 10, so its content has to equal that of its
    // source.
    file.write(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}],
      "entities": [
        {"kind": "text", "id": 10, "name": "serial", "layer": 1,
         "segments": [{"type": "fixed", "text": "SN "}, {"type": "serial", "digits": 4}]},
        {"kind": "barcode", "id": 11, "name": "code", "layer": 1, "symbology": "datamatrix", "origin": [0, 10],
         "segments": [{"type": "link", "entity": 10}]}]})");
    file.close();
    ASSERT_EQ(api.openDocument(path), 0);
    ASSERT_TRUE(api.setTextAt(QStringLiteral("serial"), row.index, QString::fromLatin1(row.text)));
    QString serial, code;
    api.getText(QStringLiteral("serial"), serial);
    api.getText(QStringLiteral("code"), code);
    EXPECT_EQ(serial, QLatin1String(row.serial));
    // Nothing is marked or reopened between the set and this read, so the link has to follow its
    // source by itself.
    EXPECT_EQ(code, QLatin1String(row.serial));
    EXPECT_FALSE(api.setTextAt(QStringLiteral("code"), 1, QStringLiteral("x"))) << "a link is not set from outside";
}

// Setting "42" at the serial is padded to its 4 digits, giving "SN 0042". Setting "LOT " at the
// fixed part leaves the serial at 0001. Index 0 drops both segments for "FREE".
INSTANTIATE_TEST_SUITE_P(Links, MarkApiLinkedText,
                         ::testing::Values(LinkedTextRow{"serialValue", 2, "42", "SN 0042"},
                                           LinkedTextRow{"fixedPart", 1, "LOT ", "LOT 0001"},
                                           LinkedTextRow{"wholeContent", 0, "FREE", "FREE"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace QuorvelTest
