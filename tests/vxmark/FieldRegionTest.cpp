// Content whose generated records reach outside the field (a spiral wobble
// wider than the margin, a fill with a negative edge offset, a large
// placement) is refused with the region error before anything is marked, by
// vxmark mark and by vxmark encode; the 16-bit record coordinates would
// otherwise wrap around and mark it across the field.
#include "VxmarkProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A square of 4.8 mm in the corner of the 100 mm field, 0.2 mm from its edge.
#define VX_CORNER "\"polygons\": [[[45,45],[49.8,45],[49.8,49.8],[45,49.8]]]"

struct FieldCase
{
    const char* name;
    const char* layer;  //!< the layer object
    const char* entity; //!< the entity object
    bool refused;
};

class FieldRegionTest : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(FieldRegionTest, GeneratedRecordsOutsideTheFieldAreRefusedBeforeMarking)
{
    const FieldCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString doc = home.filePath(QStringLiteral("field.vxdoc"));
    {
        QFile file(doc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(R"({"format": "vxdoc", "version": 1, "layers": [)") + c.layer + "], \"entities\": ["
                   + c.entity + "]}");
    }
    const VxmarkTest::ProgramRun mark = VxmarkTest::runProgram(
        home.path(), {QStringLiteral("mark"), doc, QStringLiteral("--count"), QStringLiteral("1"),
                      QStringLiteral("--time-factor"), QStringLiteral("0")});
    const VxmarkTest::ProgramRun encode = VxmarkTest::runProgram(
        home.path(), {QStringLiteral("encode"), doc, QStringLiteral("--out"), home.filePath(QStringLiteral("out"))});
    if (!c.refused) {
        EXPECT_EQ(mark.exitCode, 0) << mark.err.toStdString();
        EXPECT_EQ(encode.exitCode, 0) << encode.err.toStdString();
        return;
    }
    EXPECT_EQ(mark.exitCode, 1) << mark.out.toStdString();
    EXPECT_TRUE(mark.err.contains(QLatin1String("(code 13)"))) << mark.err.toStdString();
    EXPECT_FALSE(mark.out.contains(QLatin1String("mark 1"))) << mark.out.toStdString();
    EXPECT_EQ(encode.exitCode, 1) << encode.out.toStdString();
    EXPECT_TRUE(encode.err.contains(QLatin1String("(code 13)"))) << encode.err.toStdString();
}

const FieldCase kFieldCases[] = {
    {"inside", R"({"id": 1})", R"({"kind": "path", "id": 2, "layer": 1, )" VX_CORNER "}", false},
    // A wobble of 5 mm around a path 0.2 mm from the edge.
    {"spiralWobbleWiderThanTheMargin", R"({"id": 1, "spiral": {"enable": true, "diameter": 5, "centreDist": 0.5}})",
     R"({"kind": "path", "id": 2, "layer": 1, )" VX_CORNER "}", true},
    // Fill lines 3 mm beyond the outline.
    {"fillWithANegativeEdgeOffset", R"({"id": 1})",
     R"({"kind": "path", "id": 2, "layer": 1, )" VX_CORNER
     R"(, "fills": [{"fill": {"enable": true, "spacing": 0.5, "edgeOffset": -3}, "params": {"enable": true}}]})",
     true},
    {"largePlacement", R"({"id": 1})",
     R"({"kind": "path", "id": 2, "layer": 1, "polylines": [[[0,0],[1,1]]], "placement": [1, 0, 0, 1, 80, 0]})", true},
};

#undef VX_CORNER

INSTANTIATE_TEST_SUITE_P(Field, FieldRegionTest, ::testing::ValuesIn(kFieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& row) { return std::string(row.param.name); });

} // namespace
