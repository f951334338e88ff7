#pragma once

#include "core/fill/FillData.h"
#include "doc/DocExport.h"
#include "doc/Entity.h"
#include "doc/VariableText.h"

#include <QBitArray>
#include <QPointF>
#include <QVector>

namespace Doc {

class BarcodeGeometry;

// A barcode of the variable content; dark modules as closed polygons with
// neighbours merged, so a fill hatches them cleanly. origin is the
// lower-left corner of the symbol including its quiet zone (mm); a
// human-readable line lies below it.
class VXDOC_EXPORT BarcodeEntity : public Entity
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
    // Marks the module outlines only, without the default fill (a hollow
    // code that scanners do not read; for engraving an outline on purpose).
    bool outline() const { return m_outline; }
    void setOutline(bool outline) { m_outline = outline; }

    // GS1: the content is element strings in the bracket form
    // "(01)09501101530003(17)271231(10)AB12", checked at every rebuild
    // (identifiers, lengths, character sets, check digits, dates) and
    // encoded with FNC1; DataMatrix, QR and Code128 (as GS1-128) only.
    bool isGs1() const { return m_gs1; }
    void setGs1(bool gs1) { m_gs1 = gs1; }
    // With it, a GTIN (and the like) one digit short gets its check digit;
    // without it a wrong one is refused.
    bool gs1CheckDigitAuto() const { return m_gs1CheckDigitAuto; }
    void setGs1CheckDigitAuto(bool automatic) { m_gs1CheckDigitAuto = automatic; }

    // The human-readable line of a 1-D code: its text (GS1 element strings
    // with their brackets, EAN-13 with its check digit) in a Hershey font,
    // centred under the bars, marked as lines with the code.
    bool humanReadable() const { return m_humanReadable; }
    void setHumanReadable(bool shown) { m_humanReadable = shown; }
    QString humanReadableFont() const { return m_humanReadableFont; } // Hershey font; empty: futural
    void setHumanReadableFont(const QString& name) { m_humanReadableFont = name; }
    double humanReadableHeight() const { return m_humanReadableHeight; } // mm, cap height
    void setHumanReadableHeight(double mm) { m_humanReadableHeight = mm; }
    double humanReadableGap() const { return m_humanReadableGap; } // mm clear between the bars and the text
    void setHumanReadableGap(double mm) { m_humanReadableGap = mm; }
    // The text of the human-readable line for the current content.
    QString humanReadableText() const;
    // Placed bounds of the dark modules, without the human-readable line.
    QRectF symbolRect() const;

    // The fill a barcode without a fill of its own is marked with: spacing
    // 0.8 x the spot (the layer's dot diameter, mm) so that lines overlap,
    // at most a fifth and at least a fiftieth of a module, a tenth of a
    // module when the spot is not known (0); each island on its own (no
    // retracing), lines along the bars of 1-D codes, along x for 2-D codes.
    static Fill::FillData defaultFill(double moduleSizeMm, double spotMm, bool linear);
    // The fills that mark this code with a spot of spotMm: its own enabled
    // fills; else none with outline(); else the default fill.
    QList<FillMarkData> printFills(double spotMm) const;
    // On a print copy: puts the default fill in place when printFills says so.
    void applyDefaultFill(double spotMm);
    // Widest unmarked band a fill leaves between its lines with a spot of
    // spotMm (spacing minus spot, 0 when they overlap), mm.
    static double fillGap(const Fill::FillData& fill, double spotMm);

    // Encodes the current text again; false (geometry emptied) when it
    // cannot be encoded, breaks a GS1 rule or its human-readable line
    // cannot be laid out.
    bool rebuild(QString* error = nullptr);
    // Dark modules, rows top to bottom.
    QVector<QBitArray> modules() const { return m_modules; }

    Entity* clone() const override;
    int entityType() const override;
    bool hasRandomCode() const override;
    bool setTextData(int index, const QVariant& data) override;
    // The text as marked: for GS1, the element strings checked, check
    // digits included.
    QString contentText() const override;
    void preparePrint() override;

    bool checkUpdateEnd(DataUpdateRecorder* recorder, int step) override;
    bool hasUpdateData() override;
    bool hasLinkedContent() const override { return m_content.hasLink(); }
    bool updateData(DataUpdateRecorder* recorder, int step, bool* flag) override;

protected:
    BarcodeEntity(const BarcodeEntity& other) = default;
    Core::PathVariant localPathVariant() const override;

private:
    // "barcode "NAME"" or "barcode [ID]", for messages.
    QString label() const;
    bool isLinear() const { return m_symbology == Code128 || m_symbology == Ean13; }
    // Lays the human-readable line out under the bars of code as strokes.
    bool addHumanReadable(const BarcodeGeometry& code, QString* error);

    VariableText m_content;
    Symbology m_symbology = DataMatrix;
    double m_moduleSize = 0.5; // mm
    int m_quietZone = 1;       // modules
    double m_barHeight = 10.0; // mm
    QPointF m_origin;          // mm
    bool m_outline = false;
    bool m_gs1 = false;
    bool m_gs1CheckDigitAuto = false;
    bool m_humanReadable = false;
    QString m_humanReadableFont;
    double m_humanReadableHeight = 2.0; // mm
    double m_humanReadableGap = 0.5;    // mm
    QString m_text;
    QString m_elementStrings; // GS1: the checked element strings of m_text
    Core::PathVariant m_geometry;
    QVector<QBitArray> m_modules;
};

} // namespace Doc
