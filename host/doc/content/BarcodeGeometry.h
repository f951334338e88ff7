#pragma once

#include "doc/DocExport.h"

#include <QBitArray>
#include <QPolygonF>
#include <QSizeF>
#include <QString>
#include <QVector>

namespace Doc {

// Geometry of a barcode symbol encoded by zint.
//
// The dark modules come out as CLOSED polygons in mm (the last point
// repeats the first), y up, origin at the bottom-left corner of the quiet
// zone. Touching modules are merged into one outline with holes as
// separate polygons of opposite orientation (fill even-odd), so a hatch
// runs across a dark area without seams. 2-D symbols have square modules
// and a quiet zone on all four sides; 1-D symbols have bars of
// barHeightMm and a quiet zone left and right.
//
// A value object; used by one thread at a time.
class VXDOC_EXPORT BarcodeGeometry
{
public:
    enum Type { DataMatrix, QrCode, Code128, Ean13 };

    // Names used in documents: "DataMatrix", "QR", "Code128", "EAN13".
    static QString typeName(Type type);
    static bool typeFromName(const QString& name, Type* type);
    static bool isLinear(Type type) { return type == Code128 || type == Ean13; }

    // Encodes text (UTF-8 for 2-D codes). moduleSizeMm > 0; quietZoneModules
    // >= 0; barHeightMm is the bar height of 1-D codes (<= 0: 50 modules, or
    // zint's own height where the symbology fixes one). On failure the
    // geometry is empty and *error says why ("Barcode: ..." with zint's text).
    bool encode(Type type, const QString& text, double moduleSizeMm, int quietZoneModules,
                double barHeightMm = 0.0, QString* error = nullptr);
    // Encodes GS1 element strings in the bracket form "(01)...(10)..." with
    // FNC1: GS1 DataMatrix, GS1 QR, or GS1-128 for Code128 (EAN-13 takes
    // none). The data is checked as Gs1ElementString does, check digits
    // given; a broken rule fails with *error "Barcode: GS1 (AI) TITLE: rule".
    bool encodeGs1(Type type, const QString& elementStrings, double moduleSizeMm, int quietZoneModules,
                   double barHeightMm = 0.0, QString* error = nullptr);

    bool isValid() const { return !m_modules.isEmpty(); }
    Type type() const { return m_type; }
    // Module matrix without quiet zone: row 0 is the top row, true is dark.
    // A 1-D code has one row.
    const QVector<QBitArray>& modules() const { return m_modules; }
    int rowCount() const { return int(m_modules.size()); }
    int columnCount() const { return m_modules.isEmpty() ? 0 : m_modules.first().size(); }
    double moduleSizeMm() const { return m_moduleSizeMm; }
    int quietZoneModules() const { return m_quietZoneModules; }
    // Height of one module row, mm (the bar height for 1-D codes).
    double rowHeightMm() const { return m_rowHeightMm; }
    // Whole symbol with its quiet zone, mm.
    QSizeF sizeMm() const;
    const QVector<QPolygonF>& polygons() const { return m_polygons; }

private:
    bool encodeSymbol(Type type, const QString& text, bool gs1, double moduleSizeMm, int quietZoneModules,
                      double barHeightMm, QString* error);
    void buildPolygons();

    Type m_type = DataMatrix;
    QVector<QBitArray> m_modules;
    QVector<QPolygonF> m_polygons;
    double m_moduleSizeMm = 0.0;
    double m_rowHeightMm = 0.0;
    int m_quietZoneModules = 0;
};

} // namespace Doc
