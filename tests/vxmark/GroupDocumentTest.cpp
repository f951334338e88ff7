// Object groups through vxmark: a group's placement moves what is marked
// (and what leaves the field is refused), and a run that saves the document
// keeps the identifiers of the group's members.
#include "VxmarkProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The tests write small documents with groups, run the program on them and compare what comes out.
// For placements, encodedPieces joins the files that encode writes, and a placed group must give
// the same bytes as the same content with the placement on its members. For identifiers,
// savedMemberIDs reads the document back before and after a mark run that rewrites it, and both
// lists must match the table. The helpers at the top wrap the entity text in a document and store
// it.
QByteArray documentWith(const char* entities)
{
    return QByteArray(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [)") + entities + "]}";
}

// A short write counts as a failure too, so a test can't go on with half a document. The file is
// closed when the function returns.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

//! The pieces `vxmark encode` writes for doc in a 110 mm field, joined; empty when refused.
QByteArray encodedPieces(const QString& home, const QString& doc, int* exitCode)
{
    // The directory is named after the document, so the grouped and the plain run of one test
    // don't mix their pieces.
    const QString out = doc + QStringLiteral(".pieces");
    const VxmarkTest::ProgramRun run = VxmarkTest::runProgram(
        home, {QStringLiteral("--field-size"), QStringLiteral("110"), QStringLiteral("encode"), doc,
               QStringLiteral("--out"), out});
    *exitCode = run.exitCode;
    QByteArray pieces;
    // Sorting by name joins the pieces of both runs in the same order, which the byte comparison
    // relies on. A directory that does not exist lists nothing, so the result is then empty.
    for (const QString& name : QDir(out).entryList(QDir::Files, QDir::Name)) {
        QFile file(QDir(out).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            pieces += file.readAll();
    }
    return pieces;
}

struct PlacementCase
{
    const char* name;
    const char* group;   //!< entities with a placed group
    const char* members; //!< the same content placed without a group; nullptr: refused
};

class GroupPlacementMark : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(GroupPlacementMark, PlacedAsItsMembersOrRefusedOutsideTheField)
{
    const PlacementCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString grouped = home.filePath(QStringLiteral("grouped.vxdoc"));
    ASSERT_TRUE(writeFile(grouped, documentWith(c.group)));
    int exitCode = -1;
    const QByteArray pieces = encodedPieces(home.path(), grouped, &exitCode);
    // Without members there is nothing to compare with: encode must fail and leave no pieces, and
    // mark must fail before its first mark.
    if (!c.members) {
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(pieces.isEmpty());
        const VxmarkTest::ProgramRun mark = VxmarkTest::runProgram(
            home.path(), {QStringLiteral("--field-size"), QStringLiteral("110"), QStringLiteral("mark"), grouped,
                          QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--time-factor"), QStringLiteral("0")});
        EXPECT_EQ(mark.exitCode, 1) << mark.out.toStdString();
        EXPECT_FALSE(mark.out.contains(QLatin1String("mark 1"))) << mark.out.toStdString();
        return;
    }
    const QString plain = home.filePath(QStringLiteral("plain.vxdoc"));
    ASSERT_TRUE(writeFile(plain, documentWith(c.members)));
    int plainExit = -1;
    const QByteArray expected = encodedPieces(home.path(), plain, &plainExit);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(plainExit, 0);
    // Two empty results would be equal as well, so the comparison below proves nothing without
    // this check.
    EXPECT_FALSE(pieces.isEmpty());
    EXPECT_EQ(pieces, expected);
}

// #ID turns the number into text between the raw strings. PLACEMENT is a string literal that
// brings its own leading comma, or an empty one for no placement.
#define VX_LINE(ID, PLACEMENT) R"({"kind": "path", "id": )" #ID R"(, "layer": 1, "polylines": [[[0,0],[4,2]]])" PLACEMENT "}"

// The last two numbers of a placement are the offset: with 20, -10 the line's end (4,2) lands at
// (24,-8). The turned case keeps a group with splitPrint false in both documents, so they differ
// only in whether the group or its member carries the placement. A 110 mm field reaches 55 mm from
// its centre, so a shift of 300 mm leaves it.
const PlacementCase kPlacementCases[] = {
    {"groupMovedInsideTheField",
     R"({"kind": "group", "id": 2, "placement": [1, 0, 0, 1, 20, -10], "members": [)" VX_LINE(3, "") "," VX_LINE(4, "") "]}",
     VX_LINE(3, R"(, "placement": [1, 0, 0, 1, 20, -10])") "," VX_LINE(4, R"(, "placement": [1, 0, 0, 1, 20, -10])")},
    {"wholeGroupTurned",
     R"({"kind": "group", "id": 2, "splitPrint": false, "placement": [0, 1, -1, 0, 0, 0], "members": [)" VX_LINE(3, "")
     "]}",
     R"({"kind": "group", "id": 2, "splitPrint": false, "members": [)" VX_LINE(3, R"(, "placement": [0, 1, -1, 0, 0, 0])")
     "]}"},
    {"groupPlaced300mmAway",
     R"({"kind": "group", "id": 2, "placement": [1, 0, 0, 1, 300, 0], "members": [)" VX_LINE(3, "") "]}", nullptr},
};

#undef VX_LINE

INSTANTIATE_TEST_SUITE_P(Groups, GroupPlacementMark, ::testing::ValuesIn(kPlacementCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& row) { return std::string(row.param.name); });

struct IdCase
{
    const char* name;
    const char* entities;
    QList<int> memberIDs; //!< at any depth, in file order
};

class GroupMemberIdsAfterMark : public ::testing::TestWithParam<IdCase>
{
};

// A group's id comes before those of its own members, and the ids of top-level entities are left
// out. A file that can't be opened gives an empty list.
QList<int> savedMemberIDs(const QString& doc)
{
    QFile file(doc);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<int> ids;
    // std::function gives the lambda a name by which it can call itself. An object without
    // "members" yields an empty array, which ends the recursion.
    const std::function<void(const QJsonArray&)> walk = [&](const QJsonArray& members) {
        for (const QJsonValue& m : members) {
            ids << m.toObject().value(QStringLiteral("id")).toInt();
            walk(m.toObject().value(QStringLiteral("members")).toArray());
        }
    };
    for (const QJsonValue& e : QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("entities")).toArray())
        walk(e.toObject().value(QStringLiteral("members")).toArray());
    return ids;
}

TEST_P(GroupMemberIdsAfterMark, SavedDocumentKeepsTheMemberIdentifiers)
{
    const IdCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString doc = home.filePath(QStringLiteral("plate.vxdoc"));
    ASSERT_TRUE(writeFile(doc, documentWith(c.entities)));
    // Checked before the run too, so that a difference afterwards comes from the saving and not
    // from the reading function.
    ASSERT_EQ(savedMemberIDs(doc), c.memberIDs);
    const VxmarkTest::ProgramRun mark = VxmarkTest::runProgram(
        home.path(), {QStringLiteral("mark"), doc, QStringLiteral("--count"), QStringLiteral("2"),
                      QStringLiteral("--time-factor"), QStringLiteral("0")});
    ASSERT_EQ(mark.exitCode, 0) << mark.err.toStdString();
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The serial starts at 1 and the two marks use 1 and 2, so 3 is next. The document as written
    // has no "current", so this text can only come from a rewritten file.
    EXPECT_TRUE(file.readAll().contains("\"current\": 3")) << "the run saved the document";
    EXPECT_EQ(savedMemberIDs(doc), c.memberIDs);
}

#define VX_SERIAL(ID) R"({"kind": "text", "id": )" #ID R"(, "segments": [{"type": "serial", "start": 1}]})"
// Reuses the name freed by the #undef above. This form takes the id alone and names no layer, as
// only the outer group does in these cases.
#define VX_LINE(ID) R"({"kind": "path", "id": )" #ID R"(, "polylines": [[[0,0],[1,0]]]})"

const IdCase kIdCases[] = {
    {"group", R"({"kind": "group", "id": 2, "layer": 1, "members": [)" VX_SERIAL(5) "," VX_LINE(6) "]}", {5, 6}},
    {"groupInAGroup",
     R"({"kind": "group", "id": 2, "layer": 1, "members": [)" VX_LINE(5)
     R"(, {"kind": "group", "id": 7, "members": [)" VX_SERIAL(8) "]}]}",
     {5, 7, 8}},
};

#undef VX_LINE
#undef VX_SERIAL

INSTANTIATE_TEST_SUITE_P(Groups, GroupMemberIdsAfterMark, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& row) { return std::string(row.param.name); });

} // namespace
