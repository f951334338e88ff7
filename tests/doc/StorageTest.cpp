/*
 * Checks the storage that holds a document's layers and entities: how it hands out identifiers,
 * orders entities for drawing, tracks selection and modification, and finds objects by identifier
 * or name. Each test fills a new document through the builder, then queries its storage directly.
 * Identifiers and draw orders also live on the entities themselves, which the tests hold by shared
 * pointer, so several tests change an entity and check what the storage then answers.
 */
#include "DocBuilder.h"

#include "doc/DocObject.h"
#include "doc/EntityDataConnector.h"
#include "doc/Storage.h"

#include <gtest/gtest.h>

using namespace Doc;
using TestSupport::DocBuilder;

TEST(Storage, AddGivesFreshIdentifiersSharedWithLayers)
{
    DocBuilder b;
    const int layer = b.addLayer(QStringLiteral("L"));
    auto a = b.addSquare(0, 0, 1);
    auto c = b.addSquare(0, 0, 1);
    EXPECT_NE(a->getID(), Core::Object::INVALID_ID);
    EXPECT_NE(a->getID(), c->getID());
    // Layers and entities draw their identifiers from one range, so an entity must not receive the
    // number of a layer either.
    EXPECT_NE(a->getID(), layer);
    EXPECT_NE(c->getID(), layer);

    // A taken identifier is replaced, an unused one is kept.
    Storage* s = b.document()->storage();
    auto dup = DocBuilder::square(0, 0, 1);
    dup->setID(a->getID());
    // The return value is the identifier the entity really got; callers must use it rather than
    // the one they set before.
    EXPECT_NE(s->addEntity(dup), a->getID());
    auto wanted = DocBuilder::square(0, 0, 1);
    wanted->setID(77);
    EXPECT_EQ(s->addEntity(wanted), 77);
    EXPECT_EQ(s->queryEntity(77), wanted);
    EXPECT_TRUE(s->queryEntity(1234).isNull());
    // Lookups are separate by kind: an entity's identifier finds nothing among the layers.
    EXPECT_TRUE(s->queryLayer(a->getID()).isNull());
    // A null entity is not added, and the invalid identifier tells the caller so.
    EXPECT_EQ(s->addEntity(QSharedPointer<Entity>()), Core::Object::INVALID_ID);
}

TEST(Storage, DrawingOrderIsDrawOrderThenAddition)
{
    DocBuilder b;
    auto e0 = b.addSquare(0, 0, 1);
    auto e1 = b.addSquare(0, 0, 1);
    auto e2 = b.addSquare(0, 0, 1);
    Storage* s = b.document()->storage();
    EXPECT_EQ(s->queryInfiniteDrawEntities(), QList<int>({e0->getID(), e1->getID(), e2->getID()}));

    // Raising e1 after e2; a new entity with e0's order comes right after e0.
    e1->setDrawOrder(10);
    auto late = DocBuilder::square(0, 0, 1);
    late->setDrawOrder(e0->drawOrder());
    s->addEntity(late);
    // The late entity ties with e0 and follows it because it was added later; e2 keeps its place,
    // and e1 comes last with order 10.
    EXPECT_EQ(s->queryInfiniteDrawEntities(), QList<int>({e0->getID(), late->getID(), e2->getID(), e1->getID()}));
    EXPECT_EQ(s->entityIDs(), s->queryInfiniteDrawEntities());

    EXPECT_TRUE(s->removeEntity(late->getID()));
    // Removing the same identifier twice is harmless: the second call finds nothing and returns
    // false.
    EXPECT_FALSE(s->removeEntity(late->getID()));
    EXPECT_EQ(s->queryInfiniteDrawEntities(), QList<int>({e0->getID(), e2->getID(), e1->getID()}));
}

TEST(Storage, SelectionGroupsAndModifiedFlag)
{
    DocBuilder b;
    auto e0 = b.addSquare(0, 0, 1);
    auto g = b.addGroup({DocBuilder::square(0, 0, 1), DocBuilder::square(2, 0, 1)});
    Storage* s = b.document()->storage();
    EXPECT_TRUE(s->isModified());
    // Building the document has set the flag. It is cleared here so that the checks at the end
    // show which later calls set it.
    s->setModified(false);

    EXPECT_FALSE(s->hasSelectedDrawEntities());
    EXPECT_TRUE(s->querySelectedDrawEntities().isEmpty());
    s->setSelected(g->getID(), true);
    EXPECT_TRUE(s->hasSelectedDrawEntities());
    EXPECT_EQ(s->querySelectedDrawEntities(), QList<int>({g->getID()}));

    EXPECT_EQ(s->queryInfiniteDrawGroupEntities(), QList<int>({g->getID()}));
    // Members are not drawable by themselves, carry the group's identifier
    // and identifiers no other object uses.
    EXPECT_EQ(s->queryInfiniteDrawEntities().size(), 2);
    // Starts with the identifiers in use outside the group. The loop adds each member's, so
    // members are compared with one another too.
    QSet<int> ids{e0->getID(), g->getID(), g->layerID()};
    for (const auto& m : g->entities()) {
        EXPECT_EQ(m->objectGroupID(), g->getID());
        EXPECT_FALSE(ids.contains(m->getID()));
        ids.insert(m->getID());
    }
    // Selecting an entity and running queries don't count as modifications, whereas the removal
    // below does.
    EXPECT_FALSE(s->isModified());
    s->removeEntity(e0->getID());
    EXPECT_TRUE(s->isModified());
}

TEST(Storage, DocObjectIsSharedAndKnowsItsStorage)
{
    DocBuilder b;
    Storage* s = b.document()->storage();
    QSharedPointer<DocObject> o = s->queryDocObjectDirect();
    ASSERT_FALSE(o.isNull());
    // Repeated queries return the same object, not a new one per call.
    EXPECT_EQ(o, s->queryDocObjectDirect());
    EXPECT_EQ(o->storage(), s);
}

TEST(Storage, ConnectorFindsEntitiesOfItsCollection)
{
    DocBuilder b;
    auto a = b.addSquare(0, 0, 1);
    a->setName(QStringLiteral("A"));
    auto c = b.addSquare(0, 0, 1);
    c->setName(QStringLiteral("C"));
    Storage* s = b.document()->storage();
    // Every entity added gets the storage's connector.
    ASSERT_EQ(a->dataConnector(), s->dataConnector());
    EXPECT_EQ(s->dataConnector()->entityByName(QStringLiteral("C")), c.data());
    // Names are matched case-sensitively, and an unknown name gives a null pointer.
    EXPECT_EQ(s->dataConnector()->entityByName(QStringLiteral("c")), nullptr);
    EXPECT_EQ(s->dataConnector()->entity(a->getID()), a.data());
    EXPECT_EQ(s->dataConnector()->entityIDs(), s->queryInfiniteDrawEntities());
    // A connector without a storage still answers: an empty list and null pointers.
    EntityDataConnector none(nullptr);
    EXPECT_TRUE(none.entityIDs().isEmpty());
    EXPECT_EQ(none.entity(a->getID()), nullptr);
}

TEST(Storage, LayersKeepTheirOrder)
{
    DocBuilder b;
    const int l1 = b.addLayer(QStringLiteral("one"));
    // The second argument is the close mark flag that is read back below, from the layer and from
    // its clone.
    const int l2 = b.addLayer(QStringLiteral("two"), true);
    Storage* s = b.document()->storage();
    EXPECT_EQ(s->queryInfiniteDrawLayers(), QList<int>({l1, l2}));
    EXPECT_EQ(s->queryLayerByName(QStringLiteral("two"))->getID(), l2);
    EXPECT_TRUE(s->queryLayer(l2)->closeMark());
    std::unique_ptr<Layer> copy(s->queryLayer(l2)->clone());
    EXPECT_EQ(copy->getID(), l2);
    EXPECT_TRUE(copy->closeMark());
    EXPECT_TRUE(s->removeLayer(l1));
    EXPECT_FALSE(s->removeLayer(l1));
    EXPECT_EQ(s->queryInfiniteDrawLayers(), QList<int>({l2}));
}

TEST(Storage, IdentifiersAndDrawOrderFollowAdditionsAndRemovals)
{
    DocBuilder b;
    Storage* s = b.document()->storage();
    auto a = b.addSquare(0, 0, 1);
    auto c = b.addSquare(0, 0, 1);

    // A removed entity's identifier is free again.
    const int freed = a->getID();
    ASSERT_TRUE(s->removeEntity(freed));
    // A different object takes over the freed number, and the lookup must return this one,
    // although the removed entity is still alive through its shared pointer.
    auto again = DocBuilder::square(0, 0, 1);
    again->setID(freed);
    EXPECT_EQ(s->addEntity(again), freed);
    EXPECT_EQ(s->queryEntity(freed), again);

    // A member that is also held directly and must change its identifier
    // is found by the new one.
    auto member = b.addSquare(0, 0, 1);
    const int before = member->getID();
    QSharedPointer<Doc::ObjectGroupEntity> group(new Doc::ObjectGroupEntity());
    // The member is already in the storage under its own identifier, so adding the group meets a
    // number that is taken.
    group->setEntities({member});
    s->addEntity(group);
    EXPECT_NE(member->getID(), before);
    EXPECT_EQ(s->queryEntity(member->getID()), member);
    // The storage must file the member under its new number and drop the old entry, or a stale
    // identifier would still lead to it.
    EXPECT_TRUE(s->queryEntity(before).isNull());

    // Draw orders raised from outside: appended entities still come last
    // once the storage is told.
    c->setDrawOrder(500);
    // Needed before appending: the order was set on the entity, without the storage taking part.
    s->drawOrdersChanged();
    auto last = DocBuilder::square(0, 0, 1);
    s->appendEntity(last);
    // Appending takes the highest order plus one: 500 gives 501.
    EXPECT_EQ(last->drawOrder(), 501);
    EXPECT_EQ(s->queryInfiniteDrawEntities().last(), last->getID());
}
