// The generator on documents of the host's own entity kinds (built with the
// document builder): every piece is accepted by the board's reader, and
// cutting at a small point limit changes nothing that is marked.
#include "GeneratorHarness.h"

#include "DocBuilder.h"

#include "core/fill/FillData.h"
#include "doc/FillMarkData.h"

using namespace GenTest;

namespace {

class GeneratorHostEntityTest : public GeneratorTest {
protected:
    RunResult generateDoc(Doc::Document* document, int maxPointCount)
    {
        Print::PrintDocument doc(document, 0);
        doc.setMaxPointCount(maxPointCount);
        Print::PrintFlatDataGenerator gen;
        return runToEnd(gen, &doc);
    }
};

TEST_F(GeneratorHostEntityTest, MixedDocumentSplitsWithoutChangingItsContent)
{
    TestSupport::DocBuilder builder;
    builder.addLayer("outline");
    builder.addSquare(-10, -10, 5);
    builder.addText("VX 42", 4.0);
    builder.addBarcode("12345", Doc::BarcodeEntity::Code128, 0.3);
    builder.addDelay(3);
    builder.addOutput(QByteArray::fromHex("8D0A0000000000"));
    builder.addLayer("filled");
    QSharedPointer<Doc::PathEntity> filled = builder.addSquare(5, 5, 4);
    Fill::FillData fill;
    fill.setEnable(true);
    fill.setSpacing(0.2);
    filled->setFillMarkDatas({Doc::FillMarkData(fill, Laser::SubMarkParams())});
    builder.addPoints({{1, 1}, {2, 2}});

    const RunResult whole = generateDoc(builder.document(), 1000000);
    ASSERT_EQ(whole.infos.size(), 1);
    const QStringList content = whole.content();
    EXPECT_GT(content.count(QStringLiteral("C")), 0);
    EXPECT_TRUE(content.contains("delay 3000"));
    EXPECT_TRUE(content.contains("delay 10"));   // the output entity's own record
    EXPECT_EQ(content.filter(QRegularExpression("^P ")).size(), 2);
    EXPECT_EQ(whole.infos.first().segments.size(), 2);

    const RunResult split = generateDoc(builder.document(), 50);
    ASSERT_GT(split.infos.size(), 5);
    EXPECT_EQ(split.content(), content);
    EXPECT_EQ(split.infos.first().piecePosition, 0u);
    EXPECT_EQ(split.infos.last().piecePosition, 2u);
}

} // namespace
