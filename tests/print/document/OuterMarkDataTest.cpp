/*
 * Pins down how a small value of a port and an ordered list of names behaves. make() fills both
 * fields, and the tests compare the results as whole values. A default value has port -1 and no
 * names; a failed conversion from QVariant returns the same, so a caller needs the success flag to
 * tell the two apart.
 */
#include "print/document/OuterMarkData.h"

#include <gtest/gtest.h>

using Print::OuterMarkData;

namespace {

OuterMarkData make(int port, const QStringList& names)
{
    OuterMarkData d;
    d.setPort(port);
    d.setNames(names);
    return d;
}

TEST(OuterMarkData, DefaultEqualsResetValue)
{
    // Both fields start away from their defaults, so a reset that missed one of them would show.
    OuterMarkData d = make(3, {"A"});
    d.reset();
    EXPECT_EQ(d, OuterMarkData());
    EXPECT_EQ(d.port(), -1);
    EXPECT_TRUE(d.names().isEmpty());
}

TEST(OuterMarkData, VariantRoundTripSetsTheFlag)
{
    const OuterMarkData original = make(2, {"A", "B"});
    const QVariant v = OuterMarkData::toVariant(original);
    EXPECT_STREQ(v.typeName(), "Print::OuterMarkData");
    bool ok = false;
    EXPECT_EQ(OuterMarkData::fromVariant(v, &ok), original);
    EXPECT_TRUE(ok);

    // The flag is cleared again because the first conversion left it true. A default value that
    // converts properly still sets it.
    ok = false;
    EXPECT_EQ(OuterMarkData::fromVariant(OuterMarkData::toVariant(OuterMarkData()), &ok), OuterMarkData());
    EXPECT_TRUE(ok);
}

TEST(OuterMarkData, UnconvertibleVariantGivesDefaultAndLeavesTheFlag)
{
    for (const QVariant& v : {QVariant(), QVariant(QStringLiteral("port 3")), QVariant(42)}) {
        bool ok = false;
        EXPECT_EQ(OuterMarkData::fromVariant(v, &ok), OuterMarkData()) << v.typeName();
        EXPECT_FALSE(ok) << v.typeName();
    }
    // A null flag is allowed.
    EXPECT_EQ(OuterMarkData::fromVariant(QVariant(), nullptr), OuterMarkData());
}

TEST(OuterMarkData, EqualityComparesPortAndNamesInOrder)
{
    struct Row {
        const char* name;
        OuterMarkData a;
        OuterMarkData b;
        bool equal;
    };
    const Row rows[] = {
        {"same", make(1, {"A", "B"}), make(1, {"A", "B"}), true},
        {"names in another order", make(1, {"A", "B"}), make(1, {"B", "A"}), false},
        {"only the port differs", make(1, {"A"}), make(2, {"A"}), false},
        {"case differs", make(1, {"a"}), make(1, {"A"}), false},
        {"one name more", make(1, {"A"}), make(1, {"A", "A"}), false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.a == r.b, r.equal) << r.name;
        EXPECT_EQ(r.a != r.b, !r.equal) << r.name;
    }
}

TEST(OuterMarkData, CopyAndSelfAssignmentKeepTheValue)
{
    OuterMarkData d = make(4, {"X"});
    OuterMarkData copy(d);
    EXPECT_EQ(copy, d);
    // Assigning through a reference still hits the same object, without a compiler warning about d
    // = d.
    OuterMarkData& self = d;
    d = self;
    EXPECT_EQ(d, make(4, {"X"}));
    // names() hands out a copy.
    QStringList names = d.names();
    names.append("Y");
    EXPECT_EQ(d.names(), QStringList{"X"});
}

} // namespace
