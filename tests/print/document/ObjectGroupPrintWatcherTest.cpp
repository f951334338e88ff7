// Object groups that print as their members: split before a run, restored after.
#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintFixture.h"

#include "doc/Storage.h"
#include "print/document/ObjectGroupPrintWatcher.h"

using namespace Print;

namespace {

// Checks that splitting puts a group's members into the storage as drawable entities of their own,
// and that restoring takes them out again. The fixture builds two squares, a group of three
// members and two more squares, so there are neighbours on both sides of the group. Some tests
// call the static split and restore directly, others drive a watcher's listener methods by hand,
// and the last runs a real start and stop through the terminal. In most tests the size of the
// drawable list tells the state: three more while split, the old count once restored.
class GroupWatcher : public TestSupport::PrintFixture {
public:
    void SetUp() override
    {
        PrintFixture::SetUp();
        layer = builder.addLayer("L0");
        a = builder.addSquare(0, 0, 1);
        b = builder.addSquare(2, 0, 1);
        // These squares are not added through the builder's addSquare, so until a split they are
        // reachable only through the group.
        QList<QSharedPointer<Doc::Entity>> members{TestSupport::DocBuilder::square(0, 2, 1),
                                                   TestSupport::DocBuilder::square(2, 2, 1),
                                                   TestSupport::DocBuilder::square(4, 2, 1)};
        group = builder.addGroup(members);
        d = builder.addSquare(4, 0, 1);
        e = builder.addSquare(6, 0, 1);
        // All content has to be in the builder before take() hands the document over. The shared
        // pointers kept above still reach the entities afterwards.
        document = App::Application::instance().addDocument(builder.take());
        storage = document->storage();
    }

    TestSupport::DocBuilder builder;
    int layer = -1;
    QSharedPointer<Doc::Entity> a, b, d, e;
    QSharedPointer<Doc::ObjectGroupEntity> group;
    Doc::Document* document = nullptr;
    Doc::Storage* storage = nullptr;
};

TEST_F(GroupWatcher, SplitPlacesMembersAfterTheGroupAndRestoreTakesThemOut)
{
    const QList<int> before = storage->queryInfiniteDrawEntities();
    const int groupOrder = group->drawOrder();
    const int dOrder = d->drawOrder();
    // Set before the split, because the members are expected to take over the group's selection.
    group->setSelected(true);

    ObjectGroupPrintWatcher::splitObjectGroups(document);
    const QList<int> after = storage->queryInfiniteDrawEntities();
    // Three more, not two: the group keeps its own entry beside its members.
    ASSERT_EQ(after.size(), before.size() + 3);
    for (int n = 0; n < 3; ++n) {
        const QSharedPointer<Doc::Entity> member = group->entities().at(n);
        EXPECT_EQ(storage->queryEntity(member->getID()), member); // the member itself, not a copy
        EXPECT_FALSE(before.contains(member->getID()));          // with a fresh identifier
        // The first member shares the group's own order. With the group at 2 and d at 3, the
        // members get 2, 3 and 4, and d moves to 6.
        EXPECT_EQ(member->drawOrder(), groupOrder + n);
        EXPECT_TRUE(member->isSelected());
    }
    EXPECT_EQ(d->drawOrder(), dOrder + 3);

    ObjectGroupPrintWatcher::restoreObjectGroups(document);
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), before.size());
    EXPECT_TRUE(storage->queryEntity(group->getID()));
}

TEST_F(GroupWatcher, MemberOffTheDrawableLayersMovesToTheGroupLayer)
{
    const int other = 999999; // no such layer
    group->entities().at(0)->setLayerID(other);
    ObjectGroupPrintWatcher::splitObjectGroups(document);
    EXPECT_EQ(group->entities().at(0)->layerID(), group->layerID());
    EXPECT_EQ(group->entities().at(1)->layerID(), layer);
}

TEST_F(GroupWatcher, RestoreWithoutSplitLeavesOtherEntitiesAlone)
{
    // A member whose identifier happens to name a drawable entity of its own.
    group->entities().at(0)->setID(a->getID());
    const int count = storage->queryInfiniteDrawEntities().size();
    // No split has run, so there is nothing to take out. A restore that went by identifier alone
    // would find a under the member's number and remove it.
    ObjectGroupPrintWatcher::restoreObjectGroups(document);
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), count);
    EXPECT_EQ(storage->queryEntity(a->getID()), a);
}

TEST_F(GroupWatcher, StatusIdleAndErrorsRestoreThePrepareStepSplitsAndNeverVetoes)
{
    const int count = storage->queryInfiniteDrawEntities().size();
    ObjectGroupPrintWatcher watcher;
    EXPECT_TRUE(watcher.updatePreparePrintListener());
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), count + 3);
    // NoErr arrives through the same listener as real errors, so the error code has to be checked
    // before restoring.
    watcher.updatePrintErrListener(PrintErr::NoErr, QString());
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), count + 3);
    watcher.updatePrintErrListener(PrintErr::SendDocumentErr, QString());
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), count);

    // A second split after a restore adds the three members again, so one watcher can serve
    // several runs.
    watcher.updatePreparePrintListener();
    watcher.updatePrintStatusListener(PrintStatus::Printing);
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), count + 3);
    watcher.updatePrintStatusListener(PrintStatus::Idle);
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), count);
}

TEST_F(GroupWatcher, MemberIdentifiersMapBackToTheirGroup)
{
    ObjectGroupPrintWatcher::splitObjectGroups(document);
    // Read after the split, which gives the members new identifiers.
    const int m0 = group->entities().at(0)->getID();
    const int m2 = group->entities().at(2)->getID();
    ObjectGroupPrintWatcher watcher;
    // Identifiers that belong to no group keep their order. The two members collapse into one
    // group entry, placed last rather than where m0 stood.
    const QList<int> mapped = watcher.toGroupEntityIDs({a->getID(), m0, b->getID(), m2});
    EXPECT_EQ(mapped, (QList<int>{a->getID(), b->getID(), group->getID()}));
}

// A refused stop leaves the run marking: the members must stay printable
// until the stop that ends the run.
TEST_F(GroupWatcher, MembersStayWhileARefusedStopLeavesTheRunGoing)
{
    struct StopVeto : PrepareStopPrintListener {
        bool updatePrepareStopPrintListener() override { return false; }
    } veto;
    struct Errors : PrintErrListener {
        QList<PrintErr::Err> seen;
        void updatePrintErrListener(PrintErr::Err err, const QString&) override { seen.append(err); }
    } errors;
    const int count = storage->queryInfiniteDrawEntities().size();
    terminal()->addPrintErrListener(&errors); // after the watcher: sees the report once the watcher has
    ASSERT_TRUE(terminal()->startPrint());
    ASSERT_EQ(storage->queryInfiniteDrawEntities().size(), count + 3);

    terminal()->addPrepareStopPrintListener(&veto);
    EXPECT_FALSE(terminal()->stopPrint());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !errors.seen.isEmpty(); }));
    EXPECT_EQ(errors.seen.first(), PrintErr::StopPrintRefused);
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Printing);
    // Unlike SendDocumentErr, StopPrintRefused must not restore, since the run is still printing
    // the members.
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), count + 3);

    terminal()->removePrepareStopPrintListener(&veto);
    EXPECT_TRUE(terminal()->stopPrint());
    // Checked without waiting: the members are already out when stopPrint returns.
    EXPECT_EQ(storage->queryInfiniteDrawEntities().size(), count);
    terminal()->removePrintErrListener(&errors);
}

} // namespace
