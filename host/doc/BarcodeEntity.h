#pragma once

#include "doc/Entity.h"
#include "doc/VariableText.h"

#include <QBitArray>
#include <QPointF>
#include <QVector>

namespace Doc {

// A barcode of the variable content; dark modules as closed polygons with
// neighbours merged, so a fill hatches them cleanly. origin is the
// lower-left corner of the symbol including its quiet zone (mm).
class BarcodeEntity : public Entity
{
public:
    enum Symbology { DataMatrix = 0, QrCode = 1, Code128 = 2, Ean13 = 3 };

    BarcodeEntity();
    ~BarcodeEntity() override;

    static QStringList symbologyNames(); // file names, in enum order

    VariableText content() const { return m_content; }
    void setContent(const VariableText& content) { m_content = content; }
    Symbology symbology() const { return m_symbology; }
    void setSymbology(Symbology s) { m_symbology = s; }
    double moduleSize() const { return m_moduleSize; }  // mm
    void setModuleSize(double mm) { m_moduleSize = mm; }
    int quietZone() const { return m_quietZone; }       // modules
    void setQuietZone(int modules) { m_quietZone = modules; }
    double barHeight() const { return m_barHeight; }    // mm, 1-D codes
    void setBarHeight(double mm) { m_barHeight = mm; }
    QPointF origin() const { return m_origin; }
    void setOrigin(const QPointF& mm) { m_origin = mm; }

    // Encodes the current text again; false (geometry emptied) when it
    // cannot be encoded.
    bool rebuild(QString* error = nullptr);
    // Dark modules, rows top to bottom.
    QVector<QBitArray> modules() const { return m_modules; }

    Entity* clone() const override;
    int entityType() const override;
    bool hasRandomCode() const override;
    bool setTextData(int index, const QVariant& data) override;
    QString contentText() const override;
    void preparePrint() override;

    bool checkUpdateEnd(DataUpdateRecorder* recorder, int step) override;
    bool hasUpdateData() override;
    bool updateData(DataUpdateRecorder* recorder, int step, bool* flag) override;

protected:
    BarcodeEntity(const BarcodeEntity& other) = default;
    Core::PathVariant localPathVariant() const override;

private:
    VariableText m_content;
    Symbology m_symbology = DataMatrix;
    double m_moduleSize = 0.5; // mm
    int m_quietZone = 1;       // modules
    double m_barHeight = 10.0; // mm
    QPointF m_origin;          // mm
    QString m_text;
    Core::PathVariant m_geometry;
    QVector<QBitArray> m_modules;
};

} // namespace Doc
