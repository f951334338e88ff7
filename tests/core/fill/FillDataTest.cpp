// FillData: angle normalisation and the document form.
#include "core/fill/FillData.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace {

struct AngleCase {
    const char* name;
    double in;   // degrees
    double out;  // degrees in [0, 360)
};

class FormatRotateAngle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(FormatRotateAngle, NormalisesIntoOneTurn)
{
    // A NaN result fails too, since NaN compares equal to nothing.
    EXPECT_DOUBLE_EQ(Fill::FillData::formatRotateAngle(GetParam().in), GetParam().out);
}

// Whole turns are added or taken off: 725 - 2 * 360 = 5, and -725 + 3 * 360 = 355. Input that is
// not finite gives 0.
const AngleCase kAngleCases[] = {
    {"zero", 0, 0},
    {"inside", 123.5, 123.5},
    {"minus_90", -90, 270},
    {"full_turn", 360, 0},
    {"two_turns_and_5", 725, 5},
    {"minus_full_turn", -360, 0},
    {"minus_725", -725, 355},
    {"just_below_zero", -1e-20, 0},  // 360 - 1e-20 rounds to 360: still one turn
    {"not_a_number", std::numeric_limits<double>::quiet_NaN(), 0},
    {"infinity", std::numeric_limits<double>::infinity(), 0},
};

INSTANTIATE_TEST_SUITE_P(FillData, FormatRotateAngle, ::testing::ValuesIn(kAngleCases),
                         [](const ::testing::TestParamInfo<AngleCase>& row) {
                             // The row name becomes part of the test name, so it must be unique
                             // and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

// Sets all nine fields. The equality test moves each one off these values, so a change here must
// keep the two different.
Fill::FillData sample()
{
    Fill::FillData d;
    d.setEnable(true);
    d.setSpacing(0.05);
    d.setRotateAngle(37.5);
    d.setLoopType(Fill::FillData::Alternating);
    d.setOverralCalcType(1);
    d.setRepeatCount(3);
    d.setAutoRotate(true);
    d.setAutoRotateAngle(90);
    d.setEdgeOffset(0.2);
    return d;
}

TEST(FillData, JsonRoundTripKeepsEveryValue)
{
    const Fill::FillData d = sample();
    // Going through text also covers how numbers are written and parsed; 0.05 must come back
    // exactly.
    const QByteArray text = QJsonDocument(d.toJson()).toJson();
    const Fill::FillData back = Fill::FillData::fromJson(QJsonDocument::fromJson(text).object());
    EXPECT_EQ(back, d);
    EXPECT_EQ(back.spacing(), 0.05);
    EXPECT_EQ(back.loopType(), 2);
    EXPECT_EQ(back.repeatCount(), 3);
}

TEST(FillData, JsonKeysAreFixed)
{
    const QJsonObject json = sample().toJson();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever the order of
    // insertion.
    EXPECT_EQ(json.keys(), (QStringList{"autoRotate", "autoRotateAngle", "edgeOffset", "enable",
                                        "loopType", "overralCalcType", "repeatCount",
                                        "rotateAngle", "spacing"}));
}

TEST(FillData, MissingOrMistypedKeysKeepDefaults)
{
    const Fill::FillData defaults;
    EXPECT_EQ(Fill::FillData::fromJson(QJsonObject()), defaults);
    // Each entry is wrong in its own way: text for a number, a fraction for an integer, a number
    // for a bool, and 1e12, which exceeds a 32-bit int.
    QJsonObject bad;
    bad.insert("spacing", "wide");
    bad.insert("loopType", 1.5);
    bad.insert("enable", 1);
    bad.insert("repeatCount", 1e12);
    EXPECT_EQ(Fill::FillData::fromJson(bad), defaults);
}

TEST(FillData, EqualityLooksAtEveryField)
{
    const Fill::FillData base = sample();
    // One copy per field, each changed by a single setter, so a failing index names the field that
    // the comparison misses. A new field needs another copy and setter.
    std::vector<Fill::FillData> changed(9, base);
    changed[0].setEnable(false);
    changed[1].setSpacing(0.06);
    changed[2].setRotateAngle(38);
    changed[3].setLoopType(0);
    changed[4].setOverralCalcType(0);
    changed[5].setRepeatCount(2);
    changed[6].setAutoRotate(false);
    changed[7].setAutoRotateAngle(45);
    changed[8].setEdgeOffset(0);
    for (size_t i = 0; i < changed.size(); ++i)
        EXPECT_NE(changed[i], base) << "field " << i;
    // Two separately built samples must be equal, or an operator that always reports a difference
    // would pass the loop.
    EXPECT_EQ(sample(), base);
}

}  // namespace
