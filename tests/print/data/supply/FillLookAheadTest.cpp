// Fills made ahead for the copies to come: a run of a filled serial barcode
// gives the very pieces a plain generator gives, copy by copy, whether the
// guesses hold or the content jumps (a duplicate skipped), and the guessed
// fills are used.
#include "SupplyFixture.h"

#include "print/data/FillLookAhead.h"
#include "print/data/FillResultCache.h"
#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatDataGenerator.h"
#include "print/data/PrintFlatDataSupplyer.h"

#include "core/fill/FillData.h"
#include "doc/BarcodeEntity.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/FillMarkData.h"
#include "doc/VariableText.h"

namespace SupplyTest {
namespace {

class FillLookAheadTest : public SupplyFixture {
protected:
    void SetUp() override
    {
        SupplyFixture::SetUp();
        barcode = addSerialBarcode(QPointF(0, 0));
    }

    //! A filled serial DataMatrix (0.5 mm modules, rings at 0.1 mm) at origin (mm).
    QSharedPointer<Doc::BarcodeEntity> addSerialBarcode(const QPointF& origin)
    {
        auto barcode = QSharedPointer<Doc::BarcodeEntity>::create();
        barcode->setContent(Doc::VariableText(
            {Doc::VariableSegment::fixed(QStringLiteral("LOT-")), Doc::VariableSegment::serial(1, 1, 99999, 5, false)}));
        barcode->setSymbology(Doc::BarcodeEntity::DataMatrix);
        barcode->setModuleSize(0.5);
        Fill::FillData rings;
        rings.setEnable(true);
        rings.setLoopType(Fill::FillData::ContourRings);
        rings.setSpacing(0.1);
        barcode->setFillMarkDatas({Doc::FillMarkData(rings, Laser::SubMarkParams())});
        barcode->setOrigin(origin);
        barcode->rebuild();
        barcode->setLayerID(layerID);
        document->storage()->appendEntity(barcode);
        return barcode;
    }

    // The whole of one copy from a generator without cache (one piece).
    static QByteArray plainCopy(Print::PrintFlatDataGenerator& generator, Print::PrintDocument* printDocument)
    {
        generator.reset();
        generator.startGenerate(printDocument);
        generator.continueAndWait();
        const QByteArray piece = generator.pieceData();
        EXPECT_TRUE(generator.isEnd());
        generator.doInterrupt();
        return piece;
    }

    // The host's barcode content jumps by `by` and both print documents take
    // the new content, as when a duplicate is skipped.
    void jumpContent(const std::vector<Print::PrintDocument*>& printDocuments, int by)
    {
        Doc::DataUpdateRecorder recorder;
        ASSERT_TRUE(barcode->updateData(&recorder, by, nullptr));
        for (Print::PrintDocument* printDocument : printDocuments)
            printDocument->updateEntity(barcode->getID());
    }

    QSharedPointer<Doc::BarcodeEntity> barcode;
};

TEST_F(FillLookAheadTest, PiecesEqualThePlainGeneratorsCopyByCopy)
{
    constexpr int kMaxPoints = 1000000; // one piece per copy
    Print::PrintFlatDataSupplyer supplyer;
    supplyer.setDocument(buildPrintDocument(kMaxPoints));
    std::unique_ptr<Print::PrintDocument> plainDocument(buildPrintDocument(kMaxPoints));
    Print::PrintFlatDataGenerator plain;

    supplyer.resetSupply();
    supplyer.startSupply();
    Print::FillLookAhead* ahead = supplyer.fillLookAhead();
    for (int copy = 0; copy < 12; ++copy) {
        SCOPED_TRACE(copy);
        if (copy == 6) {
            // The guesses made for copies 6 and on no longer hold.
            jumpContent({supplyer.document(), plainDocument.get()}, 40);
        }
        if (copy > 0) {
            ASSERT_TRUE(ahead->waitUntilIdle(20000));
            ASSERT_TRUE(supplyer.nextDocument());
            Doc::DataUpdateRecorder recorder;
            plainDocument->updateData(&recorder, 1, nullptr);
        }
        ASSERT_EQ(supplyer.queue()->count(), 1);
        const QByteArray expected = plainCopy(plain, plainDocument.get());
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(supplyer.queue()->head(), expected);
    }
    // Copies 1-5 and 8-11 were guessed (after the jump, copy 6 is made afresh
    // and copy 7 was asked for before the guesses could start again).
    EXPECT_GE(supplyer.fillCache()->hits(), 8u);
    EXPECT_LE(supplyer.fillCache()->misses(), 3u);
}

// Ten filled barcodes: fewer copies are guessed, so that the guesses fit the
// cache beside the copy being marked, and every later copy finds its fills.
TEST_F(FillLookAheadTest, ManyBarcodesAreAllFoundAhead)
{
    constexpr int kBarcodes = 10;
    for (int i = 1; i < kBarcodes; ++i)
        addSerialBarcode(QPointF(-40.0 + 8.0 * i, 10.0));
    Print::PrintFlatDataSupplyer supplyer;
    supplyer.setDocument(buildPrintDocument(1000000));
    std::unique_ptr<Print::PrintDocument> plainDocument(buildPrintDocument(1000000));
    Print::PrintFlatDataGenerator plain;
    supplyer.resetSupply();
    supplyer.startSupply();
    constexpr int kCopies = 5;
    for (int copy = 0; copy < kCopies; ++copy) {
        SCOPED_TRACE(copy);
        if (copy > 0) {
            ASSERT_TRUE(supplyer.fillLookAhead()->waitUntilIdle(20000));
            ASSERT_TRUE(supplyer.nextDocument());
            Doc::DataUpdateRecorder recorder;
            plainDocument->updateData(&recorder, 1, nullptr);
        }
        EXPECT_EQ(supplyer.queue()->head(), plainCopy(plain, plainDocument.get()));
    }
    EXPECT_EQ(supplyer.fillCache()->misses(), quint64(kBarcodes));
    EXPECT_EQ(supplyer.fillCache()->hits(), quint64(kBarcodes * (kCopies - 1)));
}

} // namespace
} // namespace SupplyTest
