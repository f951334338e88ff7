// Value records: every field survives a JSON round trip, takes part in
// equality and is written by toJson; bad values are refused with their key.

#include "laser/AnalogLaserParams.h"
#include "laser/Co2LaserParams.h"
#include "laser/ExtendMoveResultData.h"
#include "laser/FiberLaserParams.h"
#include "laser/InfraredCalibParams.h"
#include "laser/InfraredMoveParams.h"
#include "laser/InfraredPreviewData.h"
#include "laser/IOConfigBaseParams.h"
#include "laser/IOConfigParams.h"
#include "laser/LaserCalibratParams.h"
#include "laser/LaserDriverParams.h"
#include "laser/LaserSpecProcessData.h"
#include "laser/MarkParams.h"
#include "laser/PrintCountParams.h"
#include "laser/PrintModeParams.h"
#include "laser/PrintResultData.h"
#include "laser/SlowPowerCtrlData.h"
#include "laser/SpiLaserParams.h"
#include "laser/StaticPrintParams.h"
#include "laser/SubMarkParams.h"
#include "laser/YagLaserParams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using namespace Laser;

// Returns a copy of obj with the value at path replaced; obj itself stays unchanged. For
// {"fiberParams", "enableMOPA"} it takes out the inner object, sets enableMOPA in it and inserts
// the result under fiberParams, leaving sibling keys as they were. The path must hold at least one
// key.
QJsonObject withValue(const QJsonObject& obj, const QStringList& path, const QJsonValue& value)
{
    QJsonObject out = obj;
    if (path.size() == 1) {
        out.insert(path.first(), value);
        return out;
    }
    out.insert(path.first(), withValue(obj.value(path.first()).toObject(), path.mid(1), value));
    return out;
}

// Follows path one key per call and returns the value at its end. A missing key gives an undefined
// value, because toObject() on anything but an object yields an empty one.
QJsonValue valueAt(const QJsonObject& obj, const QStringList& path)
{
    QJsonValue v = obj.value(path.first());
    return path.size() == 1 ? v : valueAt(v.toObject(), path.mid(1));
}

// Every leaf key path of obj ("a", "b.c", ...).
void leafPaths(const QJsonObject& obj, const QStringList& prefix, QList<QStringList>& out)
{
    // Only objects are descended into. An array counts as one leaf, which otherValidValue then
    // changes as a whole, and an empty object adds no path.
    for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
        const QStringList path = prefix + QStringList{it.key()};
        if (it.value().isObject())
            leafPaths(it.value().toObject(), path, out);
        else
            out << path;
    }
}

// Another value for v that fromJson accepts at path, or an undefined value.
template <typename T>
QJsonValue otherValidValue(const QJsonObject& base, const QStringList& path, const QJsonValue& v)
{
    // Candidates are tried in order and the first one accepted wins. A type without a branch here,
    // such as a string, yields no candidate, and the field test then fails, so a record gaining
    // such a field needs a new branch.
    QList<QJsonValue> candidates;
    if (v.isBool()) {
        candidates << !v.toBool();
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        // Steps of one keep integer fields integral and usually stay in range. The fixed values
        // help where a neighbour is refused: a driverType of 4 has 3 below it, which does not
        // exist, but 1 and 2 are still left to try.
        candidates << d + 1 << d - 1 << 1 << 2 << 4 << 0;
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        // Arrays are taken to be pairs of integers. The two elements move by different amounts,
        // [0,0] becoming [7,-3], so mixing up the elements would show in the round trip.
        candidates << QJsonArray{a.at(0).toInt() + 7, a.at(1).toInt() - 3};
    }
    for (const QJsonValue& c : candidates) {
        // A candidate can equal the present value, for instance 1 when the field already holds 1,
        // and would then prove nothing about the comparison.
        if (c == v)
            continue;
        JsonError error;
        // The whole record is parsed, not just the field, so rules between fields count as well: a
        // minPwmFrequency raised above maxPwmFrequency is rejected and the next candidate is
        // tried.
        T::fromJson(withValue(base, path, c), &error);
        if (error.isNull())
            return c;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// Runs the same tests for each record type in the list below. A type needs a default constructor,
// toJson(), a static fromJson() with an optional error argument, and comparison with == and !=.
template <typename T>
class RecordJsonTest : public ::testing::Test
{
};

using JsonRecords = ::testing::Types<MarkParams, SubMarkParams, PrintCountParams, StaticPrintParams, PrintModeParams,
                                     FiberLaserParams, Co2LaserParams, YagLaserParams, AnalogLaserParams,
                                     SpiLaserParams, LaserDriverParams, SlowPowerCtrlData, IOConfigBaseParams,
                                     IOConfigParams, InfraredPreviewData, InfraredMoveParams, LaserSpecProcessData,
                                     LaserCalibratParams, InfraredCalibParams, PrintResultData, ExtendMoveResultData>;
// A new record type gets all the typed tests by being added to the list above.
TYPED_TEST_SUITE(RecordJsonTest, JsonRecords);

// An absent key stands for its default, so a file needs to name only the values it changes;
// neither a complete nor an empty object may report an error.
TYPED_TEST(RecordJsonTest, defaultRoundTripsAndEmptyObjectGivesDefaults)
{
    const TypeParam def;
    JsonError error;
    EXPECT_EQ(TypeParam::fromJson(def.toJson(), &error), def);
    EXPECT_TRUE(error.isNull()) << qPrintable(error.text());
    EXPECT_EQ(TypeParam::fromJson(QJsonObject(), &error), def);
    EXPECT_TRUE(error.isNull());
}

// Changing any single field, however deeply nested, makes a record that
// differs from the default, is written back by toJson and reads back equal.
TYPED_TEST(RecordJsonTest, everyFieldTakesPartInEqualityAndRoundTrip)
{
    const TypeParam def;
    const QJsonObject base = def.toJson();
    QList<QStringList> paths;
    leafPaths(base, {}, paths);
    // Without leaf paths the loop would not run and the test would pass without checking a thing.
    ASSERT_FALSE(paths.isEmpty());
    for (const QStringList& path : paths) {
        const QString key = path.join(QLatin1Char('.'));
        const QJsonValue changed = otherValidValue<TypeParam>(base, path, valueAt(base, path));
        // Stops the test for this record type, since without a second valid value the field cannot
        // be checked.
        ASSERT_FALSE(changed.isUndefined()) << "no other valid value for " << qPrintable(key);
        JsonError error;
        const TypeParam record = TypeParam::fromJson(withValue(base, path, changed), &error);
        ASSERT_TRUE(error.isNull()) << qPrintable(error.text());
        // Fails if operator== leaves the field out, and also if fromJson() accepts the key but
        // does not store its value; in both cases the record would look like the default.
        EXPECT_NE(record, def) << qPrintable(key) << " is not compared";
        // Looks at the single field in the output, so a key that is read but never written is
        // reported by name.
        EXPECT_EQ(valueAt(record.toJson(), path), changed) << qPrintable(key) << " is not written";
        const TypeParam copy = record; // value semantics
        EXPECT_EQ(TypeParam::fromJson(copy.toJson()), record) << qPrintable(key);
    }
}

// The rest of the object is valid, so the extra key alone must cause the refusal. The caller gets
// a complete default record rather than a partly filled one.
TYPED_TEST(RecordJsonTest, unknownKeyIsRefusedAndDefaultsReturned)
{
    QJsonObject json = TypeParam().toJson();
    json.insert(QStringLiteral("noSuchKey"), 1);
    JsonError error;
    EXPECT_EQ(TypeParam::fromJson(json, &error), TypeParam());
    EXPECT_EQ(error.key(), QStringLiteral("noSuchKey"));
    EXPECT_EQ(error.reason(), QStringLiteral("unknown key"));
}

// One refused input with the key path and value text expected in the error. The driver flag
// selects the record type that parses it.
struct BadValueCase
{
    const char* name;
    const char* json;   // a MarkParams or LaserDriverParams object
    bool driver;        // false: MarkParams, true: LaserDriverParams
    const char* key;    // expected error key path
    const char* value;  // expected value text
};

class RecordBadValueTest : public ::testing::TestWithParam<BadValueCase>
{
};

TEST_P(RecordBadValueTest, RefusedWithKeyAndValue)
{
    const BadValueCase& c = GetParam();
    // Malformed JSON in a row would become an empty object here, which parses without error, so
    // the check for a non-null error would expose the mistake.
    const QJsonObject json = QJsonDocument::fromJson(c.json).object();
    JsonError error;
    if (c.driver)
        EXPECT_EQ(LaserDriverParams::fromJson(json, &error), LaserDriverParams());
    else
        EXPECT_EQ(MarkParams::fromJson(json, &error), MarkParams());
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(error.key(), QString::fromLatin1(c.key));
    // The value is given as compact JSON text: strings keep their quotes, and the array written as
    // [1, 2] in the input comes back as [1,2].
    EXPECT_EQ(error.value(), QString::fromLatin1(c.value));
    EXPECT_FALSE(error.reason().isEmpty());
}

// Each row has one fault, apart from firstErrorWins, which has two. There dotTime comes first in
// the text but power is reported, so the order of checking belongs to the record and not to the
// input. In invertedPwmRange both numbers are acceptable alone, and the error is charged to the
// maximum.
const BadValueCase kBadValues[] = {
    // a string where a number belongs
    {"stringForNumber", R"({"power": "high"})", false, "power", "\"high\""},
    // power is a percentage
    {"powerAboveRange", R"({"power": 100.5})", false, "power", "100.5"},
    // marking speed 0 would divide by zero downstream
    {"zeroSpeed", R"({"markingSpeed": 0})", false, "markingSpeed", "0"},
    // a fraction where an integer belongs
    {"fractionalCount", R"({"markingCount": 1.5})", false, "markingCount", "1.5"},
    // a number where a boolean belongs
    {"numberForBool", R"({"markingCountTotalCalc": 1})", false, "markingCountTotalCalc", "1"},
    // only the first error in the record's field order is kept (power before dotTime)
    {"firstErrorWins", R"({"dotTime": -1, "power": -1})", false, "power", "-1"},
    // driver type 3 does not exist
    {"unknownDriverType", R"({"driverType": 3})", true, "driverType", "3"},
    // nested errors carry the full path
    {"nestedPath", R"({"fiberParams": {"enableMOPA": "yes"}})", true, "fiberParams.enableMOPA", "\"yes\""},
    // a PWM range whose minimum lies above its maximum
    {"invertedPwmRange", R"({"co2Params": {"minPwmFrequency": 5000, "maxPwmFrequency": 4000}})", true,
     "co2Params.maxPwmFrequency", "4000"},
    // a nested record that is not an object
    {"nestedNotObject", R"({"yagParams": [1, 2]})", true, "yagParams", "[1,2]"},
};

// Row names turn into test names and therefore have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Records, RecordBadValueTest, ::testing::ValuesIn(kBadValues),
                         [](const ::testing::TestParamInfo<BadValueCase>& row) { return row.param.name; });

TEST(RecordDefaults, DefaultsAreUsable)
{
    EXPECT_DOUBLE_EQ(LaserCalibratParams().region(), 100.0); // mm
    EXPECT_EQ(MarkParams().markingCount(), 1);
    EXPECT_GT(MarkParams().markingSpeed(), 0.0);
    EXPECT_EQ(StaticPrintParams().mode(), StaticPrintParams::ImmediateStart);
    EXPECT_EQ(PrintCountParams().total(), 0); // unlimited
    EXPECT_EQ(IOConfigParams().laserReady().port(), 0); // no ready output
    EXPECT_FALSE(InfraredPreviewData().isStart());
    // The default layer frequency lies inside every default PWM range.
    const LaserDriverParams driver;
    // The layer frequency is multiplied by 1000 to reach the unit of the PWM limits; the cast
    // drops any fraction.
    const int hz = static_cast<int>(MarkParams().frequency() * 1000.0);
    // The braced list compiles only if all pairs have the same type, so the minimum and maximum
    // getters of the five laser records must agree in their return types.
    for (auto range : {std::make_pair(driver.fiberParams().minPwmFrequency(), driver.fiberParams().maxPwmFrequency()),
                       std::make_pair(driver.co2Params().minPwmFrequency(), driver.co2Params().maxPwmFrequency()),
                       std::make_pair(driver.yagParams().minPwmFrequency(), driver.yagParams().maxPwmFrequency()),
                       std::make_pair(driver.analogParams().minPwmFrequency(), driver.analogParams().maxPwmFrequency()),
                       std::make_pair(driver.spiParams().minPwmFrequency(), driver.spiParams().maxPwmFrequency())}) {
        // Both limits are inclusive, so a default frequency exactly at the edge of a range still
        // passes.
        EXPECT_LE(range.first, hz);
        EXPECT_GE(range.second, hz);
    }
}

// The accessor names the print module calls, including its unusual spellings.
TEST(RecordAccessors, NamesUsedByCallers)
{
    // setSpead() is the setter belonging to speed(), and setbottomRightPt() belongs to
    // bottomRightPt(). Correcting either spelling in the class would break the code that calls it.
    InfraredPreviewData preview;
    preview.setIsStart(true);
    preview.setSpead(250);
    preview.setEnableOutline(true);
    preview.setTopLeftPt(QPoint(-10, 20));
    preview.setbottomRightPt(QPoint(30, -40));
    EXPECT_TRUE(preview.isStart());
    EXPECT_EQ(preview.speed(), 250);
    EXPECT_EQ(preview.bottomRightPt(), QPoint(30, -40));

    PrintModeParams mode;
    // This is a copy, so the changes below reach mode only through setStaticParams(). The same
    // read, change and write back pattern is used for the analog parameters further down.
    StaticPrintParams statics = mode.staticParams();
    statics.setStartDelayTime(10);
    statics.setMode(StaticPrintParams::ContinuousStart);
    statics.setContinusIntervalTime(900);
    mode.setStaticParams(statics);
    // ContinuousStart is compared by its number because that number is what the JSON form and
    // callers using plain integers depend on.
    EXPECT_EQ(mode.staticParams().mode(), 2);
    EXPECT_EQ(mode.staticParams().startDelayTime(), 10);

    IOConfigParams io;
    IOConfigBaseParams key;
    key.setPort(3);
    io.setKeyPressStartMark(key);
    io.setStartMark(io.keyPressStartMark());
    // Clearing the source after the copy shows that startMark holds its own value: it keeps port 3
    // while keyPressStartMark returns to port 0.
    io.setKeyPressStartMark(IOConfigBaseParams());
    EXPECT_EQ(io.startMark().port(), 3);
    EXPECT_EQ(io.keyPressStartMark().port(), 0);

    LaserDriverParams driver;
    AnalogLaserParams analog = driver.analogParams();
    analog.setEnableSlowPowerCtrl(true);
    driver.setAnalogParams(analog);
    driver.setDriverType(LaserDriverParams::Analog);
    EXPECT_TRUE(driver.analogParams().enableSlowPowerCtrl());
    EXPECT_EQ(driver.driverType(), 4);
}

} // namespace
