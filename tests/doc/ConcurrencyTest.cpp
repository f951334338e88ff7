/*
 * Advances copies of text entities on several threads and checks that each one counts for itself,
 * then passes a list of placements through a QVariant. In the first test two source texts are
 * cloned four times each; every clone gets its own thread while the main thread advances one of
 * the sources. The contents are read only after all threads are joined.
 */
#include "DocBuilder.h"

#include "doc/DataUpdateRecorder.h"
#include "doc/DocTransformData.h"
#include "doc/VariableText.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace Doc;

// Print-side copies are updated on supplier threads while the live entities
// stay on the main thread; fonts are shared through the font cache.
TEST(Concurrency, CopiesUpdateOnSeveralThreads)
{
    TestSupport::DocBuilder b;
    auto stroke = b.addSerialText(QStringLiteral("S"), 1, 1, 1000000, 6, false);
    auto outline = QSharedPointer<TextEntity>::create();
    outline->setFontType(TextEntity::OutlineFontType);
    outline->setContent(VariableText({VariableSegment::serial(1, 1, 1000000, 0, false),
                                      VariableSegment::dateTime(QStringLiteral("yyyy"), 0)}));
    ASSERT_TRUE(outline->rebuild());
    b.add(outline);

    // Clones go in by pairs, so even indices hold the stroke text and odd ones the outline text;
    // the final check relies on this.
    std::vector<std::unique_ptr<Entity>> copies;
    for (int i = 0; i < 4; ++i) {
        copies.emplace_back(stroke->clone());
        copies.emplace_back(outline->clone());
    }
    // std::thread: its join is a hand-over the race checker sees.
    std::vector<std::thread> threads;
    for (auto& copy : copies) {
        // Each thread touches only its own entity, and the vector keeps ownership until after the
        // joins.
        Entity* e = copy.get();
        threads.emplace_back([e] {
            for (int k = 0; k < 20; ++k) {
                DataUpdateRecorder rec;
                e->updateData(&rec, 1, nullptr);
            }
        });
    }
    for (int k = 0; k < 20; ++k) {
        DataUpdateRecorder rec;
        stroke->updateData(&rec, 1, nullptr);
    }
    for (std::thread& t : threads)
        t.join();
    // Starting at 1, twenty steps of 1 give 21, padded to six digits.
    EXPECT_EQ(stroke->contentText(), QStringLiteral("S000021"));
    const QString year = QString::number(VariableSegment::now().date().year());
    // The outline serial has width 0, hence a bare "21" before the year.
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(copies[i]->contentText(), i % 2 == 0 ? QStringLiteral("S000021") : QStringLiteral("21") + year);
}

TEST(DocTransformData, TravelsInAVariantAsAList)
{
    DocTransformData::registerMetaTypes();
    const QList<DocTransformData> placements{DocTransformData(QPointF(1, 2), 90), DocTransformData(QPointF(-3, 0), 0)};
    const QVariant v = QVariant::fromValue(placements);
    EXPECT_STREQ(v.typeName(), "QList<Doc::DocTransformData>");
    ASSERT_TRUE(v.canConvert<QList<DocTransformData>>());
    EXPECT_EQ(v.value<QList<DocTransformData>>(), placements);
    // The lookup by name finds only registered types.
    EXPECT_EQ(QMetaType::type("Doc::DocTransformData"), qMetaTypeId<DocTransformData>());
}
