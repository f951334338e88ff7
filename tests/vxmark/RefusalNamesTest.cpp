// A refusal of mark and encode names the document and the entity (or
// layer) at fault; content beyond the field is named with its extent in mm,
// and inspect of such a document fails.
#include "VxmarkProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A square of 4.8 mm in the corner of the 100 mm field, 0.2 mm from its edge.
#define VX_CORNER R"("polygons": [[[45,45],[49.8,45],[49.8,49.8],[45,49.8]]])"
#define VX_SMALL R"({"kind": "path", "id": 3, "layer": 1, "name": "small", "polylines": [[[0,0],[1,1]]]})"

struct NamingCase
{
    const char* name;
    const char* document; //!< written to doc.vxdoc
    QStringList args;     //!< DOC and OUT stand for the document and an empty folder
    int exitCode;
    QStringList err;      //!< fragments expected on stderr, DOC for the document's path
};

class RefusalNamesTest : public ::testing::TestWithParam<NamingCase>
{
};

TEST_P(RefusalNamesTest, NamesTheDocumentAndWhatIsAtFault)
{
    const NamingCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString doc = home.filePath(QStringLiteral("doc.vxdoc"));
    {
        QFile file(doc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.document);
    }
    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("DOC"), doc);
    args.replaceInStrings(QStringLiteral("OUT"), home.filePath(QStringLiteral("out")));
    const VxmarkTest::ProgramRun r = VxmarkTest::runProgram(home.path(), args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    for (QString fragment : c.err) {
        fragment.replace(QStringLiteral("DOC"), doc);
        EXPECT_TRUE(r.err.contains(fragment)) << "stderr lacks '" << fragment.toStdString() << "':\n"
                                              << r.err.toStdString();
    }
    if (c.exitCode == 0) {
        EXPECT_FALSE(r.err.contains(QLatin1String("beyond the field"))) << r.err.toStdString();
    }
}

const char* const kFar = R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [)" VX_SMALL
                         R"(, {"kind": "path", "id": 7, "layer": 1, "name": "far", "polylines": [[[40,0],[70,10]]]}]})";
const char* const kWobble = R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1, "spiral": {"enable": true,
    "diameter": 5, "centreDist": 0.5}}], "entities": [)" VX_SMALL
                            R"(, {"kind": "path", "id": 2, "layer": 1, "name": "corner", )" VX_CORNER "}]}";
const char* const kInside = R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [)" VX_SMALL "]}";
const char* const kClosed = R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1, "closeMark": true}],
    "entities": [)" VX_SMALL "]}";
const char* const kSerialAtEnd = R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [
    {"kind": "text", "id": 4, "layer": 1, "name": "serial", "font": "futural", "fontType": "hershey", "height": 4,
     "segments": [{"type": "serial", "start": 1, "end": 5, "current": 5, "digits": 1, "step": 1}]}]})";
const char* const kTooFast = R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1, "markParams":
    {"markingSpeed": 20000}}], "entities": [)" VX_SMALL "]}";

#define VX_MARK "mark", "DOC", "--time-factor", "0"
#define VX_ENCODE "encode", "DOC", "--out", "OUT"
#define VX_FIELD "beyond the field (the 100.000 mm field spans -50.000 to 50.000 mm)"

const NamingCase kNamingCases[] = {
    // The outline of one entity lies beyond the field: that entity and its extent.
    {"markOutlineBeyond", kFar, {VX_MARK}, 1,
     {"(code 13)", R"(DOC: [7] Path "far" lies at x from 40.000 to 70.000 mm, y from 0.000 to 10.000 mm, )" VX_FIELD}},
    {"encodeOutlineBeyond", kFar, {VX_ENCODE}, 1, {"(code 13)", R"(DOC: [7] Path "far" lies at x from 40.000 to 70.000 mm)"}},
    {"inspectOutlineBeyond", kFar, {"inspect", "DOC"}, 1,
     {R"(vxmark inspect: DOC: [7] Path "far" lies at x from 40.000 to 70.000 mm)"}},
    // The outline fits; the wobble around it does not: the entity whose marks leave the field.
    {"markWobbleBeyond", kWobble, {VX_MARK}, 1, {"(code 13)", R"(DOC: [2] Path "corner" marks x from )", VX_FIELD}},
    {"encodeWobbleBeyond", kWobble, {VX_ENCODE}, 1, {"(code 13)", R"(DOC: [2] Path "corner" marks x from )"}},
    {"inspectWobbleBeyond", kWobble, {"inspect", "DOC"}, 1, {R"(DOC: [2] Path "corner" marks x from )"}},
    {"inspectInside", kInside, {"inspect", "DOC"}, 0, {}},
    // Nothing prints: each entity with the reason.
    {"markAllLayersClosed", kClosed, {VX_MARK}, 1,
     {"(code 2)", R"(DOC: [3] Path "small" is not printed: its layer 1 is closed)"}},
    {"encodeAllLayersClosed", kClosed, {VX_ENCODE}, 1,
     {"(code 2)", R"(DOC: [3] Path "small" is not printed: its layer 1 is closed)"}},
    // The serial at its end: the entity that cannot advance.
    {"markSerialAtItsEnd", kSerialAtEnd, {VX_MARK, "--count", "2"}, 1,
     {"(code 9)", R"(DOC: [4] Text "serial" cannot take its next content)"}},
    {"encodeSerialAtItsEnd", kSerialAtEnd, {VX_ENCODE, "--copies", "2"}, 1,
     {"(code 12)", R"(DOC: [4] Text "serial" cannot take its next content)"}},
    // A layer faster than allowed: the layer and its speed.
    {"markTooFast", kTooFast, {VX_MARK}, 1, {"(code 16)", "DOC: layer 1 marks at 20000 mm/s, outside the allowed 1 to 10000 mm/s"}},
};

#undef VX_FIELD
#undef VX_ENCODE
#undef VX_MARK
#undef VX_SMALL
#undef VX_CORNER

INSTANTIATE_TEST_SUITE_P(Refusal, RefusalNamesTest, ::testing::ValuesIn(kNamingCases),
                         [](const ::testing::TestParamInfo<NamingCase>& row) { return std::string(row.param.name); });

} // namespace
