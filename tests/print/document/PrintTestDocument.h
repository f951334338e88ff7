/*
 * Builds a Doc::Document in memory and fills its storage with test layers and entities, so that a
 * test can set up geometry in a few calls. A layer comes first: the id returned by addLayer is
 * what addRect and addPath expect as layerID. addRect turns its rectangle into a path and passes
 * it to addPath, which hands the new entity to the storage and back to the caller.
 */
#pragma once
// A document in memory with named layers and PrintTestEntity rectangles,
// and a fresh run-value store, for print-side tests.
#include "PrintTestEntity.h"

#include "core/MarkControlData.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "laser/MarkParams.h"

#include <QRectF>
#include <QSharedPointer>

#include <memory>

namespace PrintTest {

class PrintTestDocument {
public:
    PrintTestDocument() : doc(new Doc::Document()) {}

    Doc::Document* document() const { return doc.get(); }
    Doc::Storage* storage() const { return doc->storage(); }

    int addLayer(const QString& name, bool closeMark = false,
                 const Laser::MarkParams& params = Laser::MarkParams())
    {
        QSharedPointer<PrintTestLayer> layer(new PrintTestLayer());
        layer->setName(name);
        layer->setCloseMark(closeMark);
        layer->setMarkParams(params);
        return storage()->addLayer(layer);
    }

    //! A closed rectangle (mm) on the layer; the new entity is returned.
    QSharedPointer<PrintTestEntity> addRect(const QString& name, int layerID,
                                            const QRectF& rectMm = QRectF(0, 0, 1, 1))
    {
        Core::PathVariant path;
        path.addRect(rectMm, true);
        return addPath(name, layerID, path);
    }

    QSharedPointer<PrintTestEntity> addPath(const QString& name, int layerID,
                                            const Core::PathVariant& pathMm)
    {
        QSharedPointer<PrintTestEntity> entity(new PrintTestEntity(pathMm));
        entity->setName(name);
        entity->setLayerID(layerID);
        storage()->appendEntity(entity);
        return entity;
    }

    // Changes three fields in a local MarkControlData and writes it back, so the other fields keep
    // their values. Leaving out sourceData sets it to false; it does not keep the old value.
    static void setMarkControl(Doc::Entity* entity, bool closeMark, int outerMarkPort, bool sourceData = false)
    {
        Core::MarkControlData data = entity->markControlData();
        data.setCloseMark(closeMark);
        data.setOuterMarkPort(outerMarkPort);
        data.setSourceData(sourceData);
        entity->setMarkControlData(data);
    }

private:
    // Sole owner: the raw pointers from document() and storage() end with this object.
    std::unique_ptr<Doc::Document> doc;
};

} // namespace PrintTest
