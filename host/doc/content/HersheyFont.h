#pragma once

#include <QByteArray>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace Doc {

// Reader of single-stroke fonts in the .jhf text format: one glyph per
// record, "NNNNN" glyph number, "CCC" pair count, then pairs of characters
// giving coordinates relative to 'R' (the first pair is the left and right
// bound, " R" lifts the pen). A record may wrap across several text lines.
// The n-th record of a file is the glyph of character 32 + n.
//
// Strokes come out as OPEN polylines in mm, y up, baseline at y = 0.
// heightMm is the cap height: the height of 'H' in the font (21 font units
// when the font has no 'H').
//
// Not thread-safe; a loaded font may be read from several threads at once
// (all queries are const and touch no shared state).
class HersheyFont
{
public:
    struct Glyph
    {
        int left = 0;   // left bound, font units
        int right = 0;  // right bound, font units
        QVector<QPolygonF> strokes; // font units, y down as in the file
    };

    // Loads a font by name ("futural", resolved in the system folder of
    // Hershey fonts) or by file path. On failure the font is left empty and
    // *error says why.
    bool load(const QString& nameOrPath, QString* error = nullptr);
    // Parses .jhf text already in memory; source names the data in errors.
    bool loadFromData(const QByteArray& data, const QString& source, QString* error = nullptr);

    // The file a name resolves to: an existing path as given, otherwise
    // <system folder>/<name>.jhf.
    static QString resolvePath(const QString& nameOrPath);

    bool isLoaded() const { return !m_glyphs.isEmpty(); }
    QString fileName() const { return m_fileName; }
    int glyphCount() const { return int(m_glyphs.size()); }
    // The glyph of a character, or nullptr when the font has none.
    const Glyph* glyph(uint ucs4) const;
    bool hasGlyph(uint ucs4) const { return glyph(ucs4) != nullptr; }

    // The strokes of one line of text; characters without a glyph are
    // skipped (no advance). spacingMm is added between letters. A height
    // that is not positive gives nothing.
    // glyphBoundsMm, when given, receives one rect per placed glyph (a null
    // rect for a blank glyph such as the space).
    QVector<QPolygonF> strokes(const QString& text, double heightMm, double spacingMm,
                               QVector<QRectF>* glyphBoundsMm = nullptr) const;
    // Advance width of one line of text in mm (no spacing after the last glyph).
    double advanceMm(const QString& text, double heightMm, double spacingMm) const;

private:
    double scale(double heightMm) const { return m_capHeight > 0 ? heightMm / m_capHeight : 0.0; }

    QVector<Glyph> m_glyphs;
    QString m_fileName;
    double m_baseline = 9.0;   // font units, y down: the bottom of 'H'
    double m_capHeight = 21.0; // font units: the height of 'H'
};

} // namespace Doc
