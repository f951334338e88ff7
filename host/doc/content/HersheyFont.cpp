/*
 * Reads stroke fonts in the JHF text format and lays out text as polylines in millimetres. load()
 * finds the file and hands its bytes to loadFromData(), which fills the glyph table and measures
 * baseline and cap height for the layout calls. Glyphs stay in font units with y pointing down;
 * scaling and the flip to y up happen anew in strokes(). Loading drops the previous font first, so
 * after a failure no glyphs remain and layout yields nothing.
 */
#include "doc/content/HersheyFont.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <limits>

namespace Doc {

namespace {

constexpr uint kFirstChar = 32;   // the first record is the space
constexpr char kOrigin = 'R';     // coordinates are offsets from 'R'

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString HersheyFont::resolvePath(const QString& nameOrPath)
{
    // An existing file wins over the font folder, even for a bare name that matches one in the
    // working directory.
    if (QFileInfo(nameOrPath).isFile())
        return nameOrPath;
    QString name = nameOrPath;
    if (!name.endsWith(QLatin1String(".jhf")))
        name += QLatin1String(".jhf");
#ifdef VX_HERSHEY_DIR
    return QStringLiteral(VX_HERSHEY_DIR) + QLatin1Char('/') + name;
#else
    return QStringLiteral("/usr/share/hershey-fonts/") + name;
#endif
}

bool HersheyFont::load(const QString& nameOrPath, QString* error)
{
    m_glyphs.clear();
    m_fileName.clear();
    if (nameOrPath.isEmpty()) {
        setError(error, QStringLiteral("HersheyFont: no font name given"));
        return false;
    }
    // A bare name must not climb out of the font folder.
    if (!QFileInfo(nameOrPath).isFile() && nameOrPath.contains(QLatin1Char('/'))) {
        setError(error, QStringLiteral("HersheyFont: font file %1 not found").arg(nameOrPath));
        return false;
    }
    const QString path = resolvePath(nameOrPath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("HersheyFont: cannot open %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray data = file.readAll();
    if (!loadFromData(data, path, error))
        return false;
    m_fileName = path;
    return true;
}

bool HersheyFont::loadFromData(const QByteArray& data, const QString& source, QString* error)
{
    m_glyphs.clear();
    m_fileName.clear();

    QList<QByteArray> lines = data.split('\n');
    for (QByteArray& line : lines) {
        // A leftover carriage return would count as payload and shift the pairs of a record that
        // continues on the next line.
        if (line.endsWith('\r'))
            line.chop(1);
    }

    // Collected locally, so a bad record halfway through leaves the font empty instead of partly
    // filled.
    QVector<Glyph> glyphs;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const int recordLine = i + 1;
        // The glyph number (columns 1-5) is not used: the position counts.
        bool ok = false;
        // The count includes the pair holding the side bounds: 9 means one bounds pair and eight
        // coordinate or pen-up pairs.
        const int pairs = line.mid(5, 3).trimmed().toInt(&ok);
        if (line.size() < 8 || !ok || pairs < 1) {
            setError(error, QStringLiteral("HersheyFont: %1:%2: bad glyph header").arg(source).arg(recordLine));
            return false;
        }
        // The pair data may continue on the following lines.
        QByteArray payload = line.mid(8);
        // Moving i here also makes the outer loop resume after the continuation lines, which would
        // otherwise be parsed as headers.
        while (payload.size() < 2 * pairs && i + 1 < lines.size())
            payload += lines.at(++i);
        if (payload.size() < 2 * pairs) {
            setError(error, QStringLiteral("HersheyFont: %1:%2: glyph data truncated (%3 of %4 pairs)")
                                .arg(source).arg(recordLine).arg(payload.size() / 2).arg(pairs));
            return false;
        }

        Glyph glyph;
        // The first pair gives the side bounds, not a point: 'J' (74) less 'R' (82) is -8, 'Z'
        // (90) is 8.
        glyph.left = payload.at(0) - kOrigin;
        glyph.right = payload.at(1) - kOrigin;
        QPolygonF stroke;
        for (int p = 1; p < pairs; ++p) {
            const char cx = payload.at(2 * p);
            const char cy = payload.at(2 * p + 1);
            // A space followed by 'R' lifts the pen. It ends the stroke, and repeated lifts add no
            // empty strokes.
            if (cx == ' ' && cy == kOrigin) {
                if (!stroke.isEmpty())
                    glyph.strokes.append(stroke);
                stroke.clear();
                continue;
            }
            stroke.append(QPointF(cx - kOrigin, cy - kOrigin));
        }
        // The last stroke has no pen lift after it, so it is stored here.
        if (!stroke.isEmpty())
            glyph.strokes.append(stroke);
        glyphs.append(glyph);
    }
    if (glyphs.isEmpty()) {
        setError(error, QStringLiteral("HersheyFont: %1: no glyphs").arg(source));
        return false;
    }

    m_glyphs = glyphs;
    m_fileName = source;
    // Fallback metrics, kept when 'H' is missing, has no points or has no height.
    m_baseline = 9.0;
    m_capHeight = 21.0;
    // Cap height and baseline from 'H' where the font has one with ink.
    if (const Glyph* h = glyph('H')) {
        double top = std::numeric_limits<double>::max();
        double bottom = std::numeric_limits<double>::lowest();
        for (const QPolygonF& s : h->strokes) {
            for (const QPointF& pt : s) {
                top = std::min(top, pt.y());
                bottom = std::max(bottom, pt.y());
            }
        }
        // Without points the limits stay inverted and this fails. An 'H' from y -12 to 9 gives
        // baseline 9 and cap height 21.
        if (bottom > top) {
            m_baseline = bottom;
            m_capHeight = bottom - top;
        }
    }
    return true;
}

const HersheyFont::Glyph* HersheyFont::glyph(uint ucs4) const
{
    // The first test must come before the subtraction, which is unsigned and would wrap for codes
    // below 32. 'A' (65) is index 33.
    if (ucs4 < kFirstChar || ucs4 - kFirstChar >= uint(m_glyphs.size()))
        return nullptr;
    return &m_glyphs.at(int(ucs4 - kFirstChar));
}

QVector<QPolygonF> HersheyFont::strokes(const QString& text, double heightMm, double spacingMm,
                                        QVector<QRectF>* glyphBoundsMm) const
{
    QVector<QPolygonF> out;
    if (glyphBoundsMm)
        glyphBoundsMm->clear();
    // Written as a negation so that NaN is refused along with zero and negative heights.
    if (!(heightMm > 0.0))
        return out;
    const double k = scale(heightMm); // mm per font unit
    double penMm = 0.0;
    bool first = true;
    for (const uint c : text.toUcs4()) {
        const Glyph* g = glyph(c);
        if (!g)
            continue;
        // Spacing goes in front of each placed glyph but the first, so skipped characters leave no
        // gap and the width agrees with advanceMm().
        if (!first)
            penMm += spacingMm;
        first = false;
        double x0 = std::numeric_limits<double>::max(), y0 = x0;
        double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
        for (const QPolygonF& s : g->strokes) {
            QPolygonF poly;
            poly.reserve(s.size());
            for (const QPointF& pt : s) {
                // The glyph's left bound is put on the pen and y is turned over about the
                // baseline: with left -8 and baseline 9, the point (-5, -12) lands 3 units right
                // of the pen and 21 above the baseline.
                const QPointF mm(penMm + (pt.x() - g->left) * k, (m_baseline - pt.y()) * k);
                x0 = std::min(x0, mm.x());
                y0 = std::min(y0, mm.y());
                x1 = std::max(x1, mm.x());
                y1 = std::max(y1, mm.y());
                poly.append(mm);
            }
            out.append(poly);
        }
        // A glyph without ink, such as a space, gets a null rectangle, so the list has one entry
        // per placed glyph, not per character of the text.
        if (glyphBoundsMm)
            glyphBoundsMm->append(x1 >= x0 ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF());
        // The pen moves by the side bounds, not the ink, which is what gives a blank glyph its
        // width.
        penMm += (g->right - g->left) * k;
    }
    return out;
}

double HersheyFont::advanceMm(const QString& text, double heightMm, double spacingMm) const
{
    if (!(heightMm > 0.0))
        return 0.0;
    const double k = scale(heightMm);
    double width = 0.0;
    int placed = 0;
    for (const uint c : text.toUcs4()) {
        if (const Glyph* g = glyph(c)) {
            width += (g->right - g->left) * k;
            ++placed;
        }
    }
    // Three glyphs have two gaps; the test keeps text with no placed glyph at 0 instead of minus
    // one spacing.
    return placed > 1 ? width + (placed - 1) * spacingMm : width;
}

} // namespace Doc
