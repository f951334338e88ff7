#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

namespace Doc {

// Outline text from a TrueType/OpenType font through FreeType.
//
// Glyph contours come out as CLOSED polygons in mm (the last point repeats
// the first), y up, baseline at y = 0; holes are separate polygons of the
// opposite orientation, so a fill uses the even-odd rule. Curves are
// flattened so that no point of the curve lies farther than toleranceMm()
// from the polygon. heightMm is the cap height: the height of 'H' in the
// font (0.7 em when the font has no 'H'). Kerning pairs of the font's
// 'kern' table are applied where the font has one.
//
// Owned and used by one thread at a time: FreeType faces are not
// thread-safe, and every query loads glyphs into the face.
class OutlineFont
{
public:
    OutlineFont();
    ~OutlineFont();
    OutlineFont(const OutlineFont&) = delete;
    OutlineFont& operator=(const OutlineFont&) = delete;

    // The font every text uses unless it names another.
    static QString defaultFontPath();

    // Loads a font file; on failure the font is left empty and *error says why.
    bool load(const QString& path, QString* error = nullptr);
    bool isLoaded() const;
    QString fileName() const;
    QString familyName() const;
    bool hasKerning() const;
    bool hasGlyph(uint ucs4) const;

    // Largest distance of a flattened curve from the true curve, mm (default 0.005).
    double toleranceMm() const { return m_toleranceMm; }
    void setToleranceMm(double toleranceMm);

    // Contours of one line of text (UTF-16 in, surrogate pairs handled);
    // characters the font lacks are skipped. spacingMm is added between
    // letters. glyphBoundsMm, when given, receives one rect per placed glyph
    // (a null rect for a blank glyph such as the space).
    QVector<QPolygonF> outlines(const QString& text, double heightMm, double spacingMm,
                                QVector<QRectF>* glyphBoundsMm = nullptr) const;
    // Advance width of one line of text in mm, kerning included (no spacing
    // after the last glyph).
    double advanceMm(const QString& text, double heightMm, double spacingMm) const;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
    double m_toleranceMm = 0.005;
};

} // namespace Doc
