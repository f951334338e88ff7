// A run places the members of split groups into the storage with
// identifiers of its own; a save during the run and the document after it
// keep the members' identifiers of the file.
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentWriter.h"
#include "doc/Entity.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"
#include "print/document/ObjectGroupPrintWatcher.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Print;

namespace {

struct IdCase
{
    const char* name;
    const char* entities; //!< of a document with layer 1
    QList<int> memberIDs; //!< every member at any depth, in file order
};

class GroupMemberIds : public ::testing::TestWithParam<IdCase>
{
};

QList<int> memberIDs(Doc::Storage* storage)
{
    QList<int> ids;
    std::function<void(const Doc::ObjectGroupEntity&)> walk = [&](const Doc::ObjectGroupEntity& g) {
        for (const QSharedPointer<Doc::Entity>& m : g.entities()) {
            ids << m->getID();
            if (auto inner = m.dynamicCast<Doc::ObjectGroupEntity>())
                walk(*inner);
        }
    };
    for (int id : storage->queryInfiniteDrawGroupEntities())
        if (auto g = storage->queryEntity(id).dynamicCast<Doc::ObjectGroupEntity>())
            if (g->objectGroupID() == Core::Object::INVALID_ID)
                walk(*g);
    return ids;
}

TEST_P(GroupMemberIds, SplitSaveAndRestoreKeepTheFileIdentifiers)
{
    const IdCase& c = GetParam();
    const QByteArray text = QByteArray(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [)")
        + c.entities + "]}";
    QString error;
    auto doc = Doc::DocumentReader::readData(text, QStringLiteral("ids.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    Doc::Storage* storage = doc->storage();
    ASSERT_EQ(memberIDs(storage), c.memberIDs);
    const QByteArray saved = Doc::DocumentWriter::toData(*doc);

    ObjectGroupPrintWatcher::splitObjectGroups(doc.get());
    // The split works with fresh identifiers; a save meanwhile writes the own ones.
    EXPECT_NE(memberIDs(storage), c.memberIDs);
    EXPECT_EQ(Doc::DocumentWriter::toData(*doc).toStdString(), saved.toStdString());

    ObjectGroupPrintWatcher::restoreObjectGroups(doc.get());
    EXPECT_EQ(memberIDs(storage), c.memberIDs);
    EXPECT_EQ(Doc::DocumentWriter::toData(*doc).toStdString(), saved.toStdString());

    // A second run splits and restores the same way.
    ObjectGroupPrintWatcher::splitObjectGroups(doc.get());
    ObjectGroupPrintWatcher::restoreObjectGroups(doc.get());
    EXPECT_EQ(memberIDs(storage), c.memberIDs);
}

#define VX_LINE(ID) R"({"kind": "path", "id": )" #ID R"(, "polylines": [[[0,0],[1,0]]]})"

const IdCase kIdCases[] = {
    {"oneGroup", R"({"kind": "group", "id": 2, "layer": 1, "members": [)" VX_LINE(5) "," VX_LINE(6) "]}", {5, 6}},
    {"membersAboveTheGroup", R"({"kind": "group", "id": 20, "layer": 1, "members": [)" VX_LINE(31) "," VX_LINE(30) "]}, "
                             R"({"kind": "path", "id": 3, "layer": 1, "polylines": [[[0,0],[1,0]]]})",
     {31, 30}},
    {"splitGroupInASplitGroup",
     R"({"kind": "group", "id": 2, "layer": 1, "members": [)" VX_LINE(5)
     R"(, {"kind": "group", "id": 7, "members": [)" VX_LINE(8) "," VX_LINE(9) "]}]}",
     {5, 7, 8, 9}},
    {"wholeGroupInASplitGroup",
     R"({"kind": "group", "id": 2, "layer": 1, "members": [)" VX_LINE(5)
     R"(, {"kind": "group", "id": 7, "splitPrint": false, "members": [)" VX_LINE(8) "]}]}",
     {5, 7, 8}},
};

#undef VX_LINE

INSTANTIATE_TEST_SUITE_P(Groups, GroupMemberIds, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& row) { return std::string(row.param.name); });

} // namespace
