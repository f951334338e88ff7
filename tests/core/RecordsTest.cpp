/*
 * Checks the plain data records: their default values, that setters and getters agree, and that
 * copies and comparisons take in the fields. The records have no further behaviour here, so each
 * test starts from a default object and changes it step by step.
 */
#include "core/HistoryRecordData.h"
#include "core/MarkControlData.h"
#include "core/Object.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectTest, DefaultsAndAccessors)
{
    Core::Object o;
    EXPECT_EQ(o.getID(), Core::Object::INVALID_ID);
    EXPECT_FALSE(o.hasValidID());
    EXPECT_TRUE(o.name().isEmpty());
    EXPECT_FALSE(o.isSelected());
    o.setID(12);
    o.setName("Logo");
    o.setSelected(true);
    o.setDrawOrder(3);
    // The copy must carry over all fields set above, the selection and the draw order included.
    const Core::Object copy = o;
    EXPECT_EQ(copy.getID(), 12);
    EXPECT_EQ(copy.name(), "Logo");
    EXPECT_TRUE(copy.isSelected());
    EXPECT_EQ(copy.drawOrder(), 3);
}

TEST(MarkControlDataTest, DefaultsAndEquality)
{
    Core::MarkControlData d;
    EXPECT_FALSE(d.closeMark());
    EXPECT_EQ(d.outerMarkPort(), -1);
    EXPECT_FALSE(d.isSourceData());

    Core::MarkControlData e = d;
    EXPECT_EQ(e, d);
    e.setOuterMarkPort(2);
    EXPECT_NE(e, d);
    // The port goes back to its default first, so the next inequality rests on the close flag
    // alone; the source flag is tested the same way.
    e.setOuterMarkPort(-1);
    e.setCloseMark(true);
    EXPECT_NE(e, d);
    e.setCloseMark(false);
    e.setSourceData(true);
    EXPECT_NE(e, d);
}

TEST(HistoryRecordDataTest, DefaultsAndEquality)
{
    Core::HistoryRecordData h;
    EXPECT_FALSE(h.enable());
    EXPECT_FALSE(h.duplicateCheck());
    EXPECT_FALSE(h.skipDuplicated());
    EXPECT_EQ(h.trySkipDuplicatedCount(), 1);
    EXPECT_TRUE(h.outputPath().isEmpty());

    Core::HistoryRecordData g = h;
    g.setEnable(true);
    g.setDuplicateCheck(true);
    g.setSkipDuplicated(true);
    g.setTrySkipDuplicatedCount(5);
    g.setOutputPath("/tmp/x.db");
    EXPECT_NE(g, h);
    EXPECT_EQ(g.outputPath(), "/tmp/x.db");
    h = g;
    EXPECT_EQ(h, g);
    // After the assignment both are equal, so the path is the only difference left.
    g.setOutputPath("/tmp/y.db");
    EXPECT_NE(g, h);
}

} // namespace
