// The entities whose outlines leave the marking field, found from the
// document alone, with their extent in mm.
#include "print/document/FieldExtent.h"

#include "DocBuilder.h"

#include "core/Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ExtentCase
{
    const char* name;
    QRectF square;        //!< a square's lower-left corner and size, mm
    bool closedLayer;     //!< on a layer that does not print
    bool beyond;          //!< named as beyond the 100 mm field
};

class FieldExtentTest : public ::testing::TestWithParam<ExtentCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        Core::Settings::setHomeDir(home.path());
    }
    QTemporaryDir home;
};

TEST_P(FieldExtentTest, NamesTheEntitiesWhoseOutlinesLeaveTheField)
{
    const ExtentCase& c = GetParam();
    TestSupport::DocBuilder builder;
    builder.addLayer(QStringLiteral("marks"));
    builder.addSquare(-1, -1, 2)->setName(QStringLiteral("centre"));
    const int layer = builder.addLayer(QStringLiteral("other"), c.closedLayer);
    const QSharedPointer<Doc::PathEntity> square = builder.addSquare(c.square.x(), c.square.y(), c.square.width(), layer);
    square->setName(QStringLiteral("probe"));

    const QList<Print::EntityExtent> beyond = Print::FieldExtent::outlinesBeyond(builder.document(), 100.0);
    if (!c.beyond) {
        EXPECT_TRUE(beyond.isEmpty()) << beyond.value(0).label.toStdString();
        return;
    }
    ASSERT_EQ(beyond.size(), 1);
    EXPECT_EQ(beyond.first().id, square->getID());
    EXPECT_EQ(beyond.first().label, QStringLiteral("[%1] Path \"probe\"").arg(square->getID()));
    EXPECT_NEAR(beyond.first().extentMm.left(), c.square.x(), 1e-9);
    EXPECT_NEAR(beyond.first().extentMm.right(), c.square.x() + c.square.width(), 1e-9);
}

const ExtentCase kExtentCases[] = {
    {"inside", QRectF(10, 10, 5, 5), false, false},
    // The run's check allows 0.1 mm beyond the edge: 50.04 is within it, 50.2 is not.
    {"withinTheSlack", QRectF(45, 0, 5.04, 5.04), false, false},
    {"pastTheRightEdge", QRectF(45, 0, 5.2, 5.2), false, true},
    {"pastTheLowerEdge", QRectF(0, -60, 5, 5), false, true},
    {"wholeSquareOutside", QRectF(70, 70, 5, 5), false, true},
    // Only what prints counts.
    {"outsideOnAClosedLayer", QRectF(70, 70, 5, 5), true, false},
};

INSTANTIATE_TEST_SUITE_P(Field, FieldExtentTest, ::testing::ValuesIn(kExtentCases),
                         [](const ::testing::TestParamInfo<ExtentCase>& row) { return std::string(row.param.name); });

} // namespace
