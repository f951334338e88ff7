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

class MarkApiDocument : public QuorvelFixture {
protected:
    void SetUp() override
    {
        QuorvelFixture::SetUp();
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
    EXPECT_EQ(api.openDocument(QString()), 1);
    EXPECT_EQ(api.openDocument(home.filePath(QStringLiteral("missing.vxdoc"))), 2);
    const QString bad = home.filePath(QStringLiteral("bad.vxdoc"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a document");
    file.close();
    EXPECT_EQ(api.openDocument(bad), 3);
    EXPECT_EQ(App::Application::instance().activateDocument(), nullptr);

    TestSupport::DocBuilder builder;
    builder.addText(QStringLiteral("saved"))->setName(QStringLiteral("t"));
    const QString good = home.filePath(QStringLiteral("good.vxdoc"));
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
    EXPECT_EQ(storage->queryEntity(ids[1])->contentText(), QStringLiteral("second")) << "the twin is untouched";

    text = QStringLiteral("kept");
    api.getText(QStringLiteral("Name"), text);
    EXPECT_EQ(text, QStringLiteral("kept")) << "names compare case-sensitively";
    EXPECT_FALSE(api.setText(QStringLiteral("missing"), QStringLiteral("x")));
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
    QByteArray id("unchanged");
    api.readBoardId(id);
    EXPECT_EQ(id, QByteArray("unchanged"));
    Core::Settings::instance()->setRunValue(Core::RunValue::productID, QByteArray("VX-0042"));
    api.readBoardId(id);
    EXPECT_EQ(id, QByteArray("VX-0042"));
}

} // namespace
} // namespace QuorvelTest
