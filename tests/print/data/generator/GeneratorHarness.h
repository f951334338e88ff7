#pragma once
// Test harness of the flat data generator: a document of script entities
// on named layers, the supplier's protocol (reset, startGenerate,
// continueAndWait, clearPieceData, continueAndWait ... doInterrupt), and a
// readable trace of the decoded records of each piece.
#include "ScriptEntity.h"

#include "print/data/PrintFlatDataGenerator.h"
#include "print/document/PrintDocument.h"

#include "TestHome.h"

#include "core/Settings.h"
#include "doc/Document.h"
#include "doc/Layer.h"
#include "doc/Storage.h"
#include "laser/LaserConfig.h"
#include "laser/MarkParams.h"
#include "laser/sim/FlatPieceReader.h"

#include <QSharedPointer>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace GenTest {

//! Text of one decoded record: "J x,y", "M x,y", "C", "P x,y", "D x,y",
//! "freq n", "power f", "speed n", "pulse f", "ramp p,d", "delay n",
//! "dottime n", "S", or "op n" for any other opcode.
inline QString recordText(const Laser::Sim::FlatRecordInfo& r)
{
    const QString xy = QStringLiteral("%1,%2").arg(r.x()).arg(r.y());
    switch (r.opcode()) {
    case 1: return QStringLiteral("J ") + xy;
    case 2: return QStringLiteral("M ") + xy;
    case 3: return QStringLiteral("C");
    case 4: return QStringLiteral("P ") + xy;
    case 21: return QStringLiteral("D ") + xy;
    case 130: return QStringLiteral("speed %1").arg(r.int32());
    case 131: return QStringLiteral("freq %1").arg(r.int32());
    case 132: return QStringLiteral("power %1").arg(double(r.float32()));
    case 133: return QStringLiteral("pulse %1").arg(double(r.float32()));
    case 134: return QStringLiteral("ramp %1,%2").arg(r.rampPower()).arg(r.rampDuration());
    case 141: return QStringLiteral("delay %1").arg(r.uint32());
    case 144: return QStringLiteral("dottime %1").arg(r.uint32());
    case 146: return QStringLiteral("S");
    default: return QStringLiteral("op %1").arg(r.opcode());
    }
}

//! Records of every segment of the piece, in order.
inline QStringList pieceTrace(const Laser::Sim::FlatPieceInfo& piece)
{
    QStringList out;
    for (const Laser::Sim::FlatSegmentInfo& s : piece.segments)
        for (const Laser::Sim::FlatRecordInfo& r : s.records)
            out.append(recordText(r));
    return out;
}

//! The pieces a run produced, decoded.
struct RunResult {
    QList<QByteArray> pieces;
    QList<Laser::Sim::FlatPieceInfo> infos;
    bool sawWaitingSync = false;

    //! Records of all pieces in order.
    QStringList trace() const
    {
        QStringList out;
        for (const auto& info : infos)
            out += pieceTrace(info);
        return out;
    }
    //! The same without SegmentStart records (segment boundaries vanish).
    QStringList content() const
    {
        QStringList out = trace();
        out.removeAll(QStringLiteral("S"));
        return out;
    }
};

//! Decodes `piece` with the board's reader; a broken piece fails the test.
inline Laser::Sim::FlatPieceInfo decode(const QByteArray& piece)
{
    Laser::Sim::FlatPieceReader reader;
    EXPECT_TRUE(reader.read(piece)) << reader.error().toString().toStdString();
    return reader.piece();
}

//! Takes the generator's last piece, if any, into the result.
inline void takePiece(Print::PrintFlatDataGenerator& gen, RunResult& result)
{
    const QByteArray piece = gen.pieceData();
    if (piece.isEmpty())
        return;
    result.pieces.append(piece);
    result.infos.append(decode(piece));
}

//! The supplier's protocol up to the end of the document (sync pauses are
//! released at once). At most maxPieces pieces are taken; if the document
//! is not done by then the generation is interrupted. The generator is left
//! with its baton handed back (doInterrupt) so that it can be deleted.
inline RunResult runToEnd(Print::PrintFlatDataGenerator& gen, Print::PrintDocument* doc, int maxPieces = 10000)
{
    RunResult result;
    gen.reset();
    gen.startGenerate(doc);
    gen.continueAndWait();
    takePiece(gen, result);
    while (!gen.isEnd() && result.pieces.size() < maxPieces) {
        if (gen.isWaitingSync()) {
            result.sawWaitingSync = true;
            gen.clearWaitingSync();
        }
        gen.clearPieceData();
        gen.continueAndWait();
        takePiece(gen, result);
    }
    gen.doInterrupt();
    return result;
}

//! A document of script entities; layers are plain host layers.
class GenDoc {
public:
    GenDoc() : m_doc(new Doc::Document()) {}

    Doc::Document* document() const { return m_doc.get(); }

    int addLayer(const Laser::MarkParams& params = Laser::MarkParams())
    {
        QSharedPointer<Doc::Layer> layer(new Doc::Layer());
        layer->setMarkParams(params);
        m_lastLayer = m_doc->storage()->addLayer(layer);
        return m_lastLayer;
    }
    QSharedPointer<Doc::Layer> layer(int id) const { return m_doc->storage()->queryLayer(id); }

    //! A script entity on `layerID` (the last added layer when -1).
    QSharedPointer<ScriptEntity> add(const PrintScript& script, int layerID = -1)
    {
        if (m_lastLayer < 0)
            addLayer();
        QSharedPointer<ScriptEntity> entity(new ScriptEntity(script));
        entity->setLayerID(layerID < 0 ? m_lastLayer : layerID);
        m_doc->storage()->appendEntity(entity);
        return entity;
    }

    //! A print document of the current content with the given point limit.
    std::unique_ptr<Print::PrintDocument> build(int maxPointCount = 20000) const
    {
        std::unique_ptr<Print::PrintDocument> doc(new Print::PrintDocument(m_doc.get(), 0));
        doc->setMaxPointCount(maxPointCount);
        return doc;
    }

private:
    std::unique_ptr<Doc::Document> m_doc;
    int m_lastLayer = -1;
};

//! Layer parameters with distinct, easily read values.
inline Laser::MarkParams layerParams(double power = 50.0, int markingCount = 1, bool totalCalc = false)
{
    Laser::MarkParams p;
    p.setPower(power);
    p.setMarkingSpeed(500.0);
    p.setFrequency(20.0);
    p.setPulseWidth(2.0);
    p.setMarkingCount(markingCount);
    p.setMarkingCountTotalCalc(totalCalc);
    return p;
}

//! Names parameterised cases after the row's `name`.
struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

//! Fresh home, default board configuration, no run values.
class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        Laser::LaserConfig::instance()->resetToDefaults();
    }
    void TearDown() override { Laser::LaserConfig::instance()->resetToDefaults(); }

    //! Runs the whole document once with a fresh generator.
    RunResult generate(int maxPointCount = 20000)
    {
        std::unique_ptr<Print::PrintDocument> doc = gdoc.build(maxPointCount);
        Print::PrintFlatDataGenerator gen;
        return runToEnd(gen, doc.get());
    }

    TestSupport::TestHome home;
    GenDoc gdoc;
};

//! A polyline path (dots) of the given points.
inline Core::PathVariant polyline(const QVector<QPointF>& points)
{
    Core::PathVariant path;
    path.addPolygon(QPolygonF(points));
    return path;
}

} // namespace GenTest
