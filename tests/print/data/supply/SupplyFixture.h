#pragma once
// Fixture of the supplier tests: a fresh home, default board configuration,
// the recording board as backend, and a document of test entities on one
// layer from which print documents are built.
#include "SupplyTestEntity.h"

#include "print/document/PrintDocument.h"

#include "DocBuilder.h"
#include "TestHome.h"

#include "core/PathVariant.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Layer.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "RecordingBoard.h"
#include "laser/sim/FlatPieceReader.h"

#include <QSharedPointer>
#include <gtest/gtest.h>

#include <memory>

namespace SupplyTest {

class SupplyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        Laser::LaserConfig::instance()->resetToDefaults();
        Laser::CmdExecuteWin::setBoard(&board);
        QSharedPointer<Doc::Layer> layer(new Doc::Layer());
        layer->setName(QStringLiteral("L"));
        layerID = document->storage()->addLayer(layer);
    }
    void TearDown() override
    {
        Laser::CmdExecuteWin::setBoard(nullptr);
        Laser::LaserConfig::instance()->resetToDefaults();
    }

    //! A closed square (mm) with its lower-left corner at (x, y).
    QSharedPointer<SupplyTestEntity> addSquare(double x, double y, double size = 5.0)
    {
        Core::PathVariant path;
        path.addRect(QRectF(x, y, size, size), true);
        QSharedPointer<SupplyTestEntity> entity(new SupplyTestEntity(path, probe));
        entity->setName(QStringLiteral("E%1").arg(document->storage()->queryInfiniteDrawEntities().size()));
        entity->setLayerID(layerID);
        document->storage()->appendEntity(entity);
        return entity;
    }
    //! count squares side by side across the field.
    void addSquares(int count)
    {
        for (int i = 0; i < count; ++i)
            addSquare(-40.0 + 8.0 * i, -10.0 + 2.0 * i);
    }
    void setStartMode(int mode) { TestSupport::DocBuilder::setStartMode(document.get(), mode); }
    //! A print document of the current content; owned by the caller.
    Print::PrintDocument* buildPrintDocument(int maxPointCount = 20000) const
    {
        auto* printDocument = new Print::PrintDocument(document.get(), 0);
        printDocument->setMaxPointCount(maxPointCount);
        return printDocument;
    }

    static Laser::Sim::FlatPieceInfo decode(const QByteArray& piece)
    {
        Laser::Sim::FlatPieceReader reader;
        EXPECT_TRUE(reader.read(piece)) << reader.error().toString().toStdString();
        return reader.piece();
    }

    TestSupport::TestHome home;
    Laser::RecordingBoard board;
    std::shared_ptr<EntityProbe> probe = std::make_shared<EntityProbe>();
    std::unique_ptr<Doc::Document> document{new Doc::Document()};
    int layerID = -1;
};

} // namespace SupplyTest
