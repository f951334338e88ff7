/*
 * Turns text into flattened glyph contours with FreeType and measures its advance. load() opens
 * the face and measures its cap height, from which each query derives its mm per font unit.
 * outlines() and advanceMm() both run layOutGlyphs(), which moves the pen and loads one glyph
 * after another; outlines() also feeds each glyph through the FreeType callbacks into a
 * ContourSink and scales the result to mm. Without a successful load() the queries return empty or
 * zero results. Even the const queries overwrite the face's single glyph slot.
 */
#include "doc/content/OutlineFont.h"

#include <QFileInfo>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>

namespace Doc {

// Owns the FreeType handles. The face goes first because FT_Done_FreeType also destroys the faces
// of its library, which would leave the face handle dangling.
struct OutlineFont::Private
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    QString fileName;
    // Divisor of every mm scale, so it has to stay positive; load() accepts a measured height only
    // above 0.
    double capHeightUnits = 0.0; // font units

    ~Private()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// Upper limit per curve; it takes precedence over the tolerance when a curve would need more
// segments.
constexpr int kMaxCurveSegments = 256;

// Collects the contours of one glyph in font units while FreeType walks
// its outline; curves are cut into line segments of bounded deviation.
struct ContourSink
{
    // The tolerance in font units; outlines() sets it for the current text height.
    double toleranceUnits = 1.0;
    QVector<QPolygonF> contours;
    QPolygonF current;
    // End of the previous segment. FreeType does not pass a curve's start point to the callbacks,
    // so each of them must update this.
    QPointF last;

    // Closes the current contour and stores it if it can enclose an area. A triangle arrives with
    // 3 points and is stored with 4; 3 points that already end where they began are only a line
    // there and back, and are dropped.
    void finish()
    {
        if (current.size() >= 3) {
            if (current.first() != current.last())
                current.append(current.first());
            if (current.size() >= 4)
                contours.append(current);
        }
        current.clear();
    }

    // Segment count for a curve whose largest second difference of control
    // points is secondDiff and whose second derivative is at most
    // factor * secondDiff: deviation <= factor * secondDiff / (8 n^2).
    int segments(double secondDiff, double factor) const
    {
        // The deviation bound solved for n: a conic (factor 2) with a second difference of 400
        // units and a tolerance of 1 unit needs sqrt(800 / 8) = 10 segments.
        const double n = std::ceil(std::sqrt(factor * secondDiff / (8.0 * toleranceUnits)));
        // Control points in an even straight row give 0, which is raised to the one segment needed
        // to reach the end point.
        return std::clamp(int(n), 1, kMaxCurveSegments);
    }
};

QPointF toPoint(const FT_Vector* v)
{
    return QPointF(double(v->x), double(v->y));
}

double length(const QPointF& p)
{
    return std::hypot(p.x(), p.y());
}

// Starts a contour, which also ends the one before, as FreeType reports no contour end. Like the
// other callbacks it returns 0, since any other value aborts the decomposition.
int moveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<ContourSink*>(user);
    sink->finish();
    sink->last = toPoint(to);
    sink->current.append(sink->last);
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<ContourSink*>(user);
    sink->last = toPoint(to);
    sink->current.append(sink->last);
    return 0;
}

// The second derivative of a quadratic is constant, 2 * (p0 - 2 p1 + p2), hence the factor 2. The
// loop starts at 1 because p0 is already in the contour, and ends at t = 1, exactly on p2.
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<ContourSink*>(user);
    const QPointF p0 = sink->last, p1 = toPoint(control), p2 = toPoint(to);
    const int n = sink->segments(length(p0 - 2 * p1 + p2), 2.0);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1.0 - t;
        sink->current.append(u * u * p0 + 2 * u * t * p1 + t * t * p2);
    }
    sink->last = p2;
    return 0;
}

// The second derivative runs linearly between 6 times the two second differences, so the larger
// one bounds it over the whole curve.
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<ContourSink*>(user);
    const QPointF p0 = sink->last, p1 = toPoint(c1), p2 = toPoint(c2), p3 = toPoint(to);
    const double diff = std::max(length(p0 - 2 * p1 + p2), length(p1 - 2 * p2 + p3));
    const int n = sink->segments(diff, 6.0);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1.0 - t;
        sink->current.append(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
    sink->last = p3;
    return 0;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// FT_LOAD_NO_SCALE delivers outlines and metrics in font units, so no character size has to be set
// on the face.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;

// Walks the glyphs of one line of text: loads each into the face and calls
// place(penMm, slot) with the pen position of its origin, letter spacing and
// kerning applied; returns the advance of the whole line. Characters the
// font lacks are skipped. Layout and measured width both come from here, so
// they always agree. k is mm per font unit.
template <typename Place>
double layOutGlyphs(FT_Face face, const QString& text, double k, double spacingMm, Place place)
{
    const bool kerning = FT_HAS_KERNING(face);
    double penMm = 0.0;
    FT_UInt previous = 0;
    for (const uint c : text.toUcs4()) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        // Index 0 means the font has no such character. A skipped character leaves previous alone,
        // so the next glyph is spaced and kerned against the last one placed.
        if (index == 0 || FT_Load_Glyph(face, index, kLoadFlags) != 0)
            continue;
        // Spacing goes in front of every glyph but the first, so "AB" receives it once and nothing
        // trails the line.
        if (previous != 0) {
            penMm += spacingMm;
            FT_Vector delta = {0, 0};
            if (kerning && FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &delta) == 0)
                penMm += delta.x * k;
        }
        previous = index;
        // Must run before the next FT_Load_Glyph, which overwrites the slot.
        place(penMm, face->glyph);
        penMm += face->glyph->metrics.horiAdvance * k;
    }
    return penMm;
}

} // namespace

OutlineFont::OutlineFont() = default;
// Defined here, where Private is complete, as std::unique_ptr needs for deleting it.
OutlineFont::~OutlineFont() = default;

QString OutlineFont::defaultFontPath()
{
#ifdef VX_DEFAULT_FONT
    return QStringLiteral(VX_DEFAULT_FONT);
#else
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
#endif
}

bool OutlineFont::load(const QString& path, QString* error)
{
    // Dropped before any check, so a failed load does not leave the previous font active.
    m_private.reset();
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("OutlineFont: font file %1 not found").arg(path));
        return false;
    }
    // Stays local until every check has passed; an early return releases whatever was opened so
    // far.
    auto p = std::make_unique<Private>();
    if (FT_Init_FreeType(&p->library) != 0) {
        p->library = nullptr;
        setError(error, QStringLiteral("OutlineFont: cannot initialise FreeType"));
        return false;
    }
    const QByteArray encoded = QFileInfo(path).absoluteFilePath().toLocal8Bit();
    if (FT_New_Face(p->library, encoded.constData(), 0, &p->face) != 0) {
        p->face = nullptr;
        setError(error, QStringLiteral("OutlineFont: %1 is not a font FreeType can read").arg(path));
        return false;
    }
    if (!FT_IS_SCALABLE(p->face)) {
        setError(error, QStringLiteral("OutlineFont: %1 has no scalable outlines").arg(path));
        return false;
    }
    // FT_Get_Char_Index looks codes up in the selected map, and the queries pass Unicode code
    // points.
    if (FT_Select_Charmap(p->face, FT_ENCODING_UNICODE) != 0) {
        setError(error, QStringLiteral("OutlineFont: %1 has no Unicode character map").arg(path));
        return false;
    }
    // Fallback when 'H' is missing or has no height: 2048 units per em give 1433.6.
    p->capHeightUnits = 0.7 * p->face->units_per_EM;
    const FT_UInt h = FT_Get_Char_Index(p->face, 'H');
    if (h != 0 && FT_Load_Glyph(p->face, h, kLoadFlags) == 0) {
        FT_BBox box;
        // The control box also counts off-curve points, so it is exact for an 'H' drawn with
        // straight lines.
        FT_Outline_Get_CBox(&p->face->glyph->outline, &box);
        if (box.yMax > 0)
            p->capHeightUnits = double(box.yMax);
    }
    p->fileName = path;
    m_private = std::move(p);
    return true;
}

bool OutlineFont::isLoaded() const
{
    return m_private != nullptr;
}

QString OutlineFont::fileName() const
{
    return m_private ? m_private->fileName : QString();
}

QString OutlineFont::familyName() const
{
    return m_private && m_private->face->family_name ? QString::fromUtf8(m_private->face->family_name) : QString();
}

bool OutlineFont::hasKerning() const
{
    return m_private && FT_HAS_KERNING(m_private->face);
}

bool OutlineFont::hasGlyph(uint ucs4) const
{
    return m_private && FT_Get_Char_Index(m_private->face, ucs4) != 0;
}

void OutlineFont::setToleranceMm(double toleranceMm)
{
    // Below a micrometre nothing a galvo marks changes, and curves explode.
    m_toleranceMm = std::max(toleranceMm, 0.001);
}

QVector<QPolygonF> OutlineFont::outlines(const QString& text, double heightMm, double spacingMm,
                                         QVector<QRectF>* glyphBoundsMm) const
{
    QVector<QPolygonF> out;
    if (glyphBoundsMm)
        glyphBoundsMm->clear();
    if (!m_private || heightMm <= 0.0)
        return out;
    // With a cap height of 1000 units, 5 mm text gives k = 0.005, and a tolerance of 0.005 mm
    // becomes 1 font unit.
    const double k = heightMm / m_private->capHeightUnits; // mm per font unit

    // Zeroing the struct also clears shift and delta, so the callbacks get the coordinates
    // unchanged.
    FT_Outline_Funcs funcs = {};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;

    layOutGlyphs(m_private->face, text, k, spacingMm, [&](double penMm, FT_GlyphSlot slot) {
        ContourSink sink;
        sink.toleranceUnits = m_toleranceMm / k;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Decompose(&slot->outline, &funcs, &sink);
        // The last contour has no following moveTo() to store it.
        sink.finish();

        // Starts as an inverted box, so x1 >= x0 below holds only if the glyph had a point.
        double x0 = std::numeric_limits<double>::max(), y0 = x0;
        double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
        for (QPolygonF& contour : sink.contours) {
            for (QPointF& pt : contour) {
                pt = QPointF(penMm + pt.x() * k, pt.y() * k);
                x0 = std::min(x0, pt.x());
                y0 = std::min(y0, pt.y());
                x1 = std::max(x1, pt.x());
                y1 = std::max(y1, pt.y());
            }
            out.append(contour);
        }
        if (glyphBoundsMm)
            glyphBoundsMm->append(x1 >= x0 ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF());
    });
    return out;
}

double OutlineFont::advanceMm(const QString& text, double heightMm, double spacingMm) const
{
    if (!m_private || heightMm <= 0.0)
        return 0.0;
    // The empty callback leaves only the pen movement, with the same kerning and skipping as in
    // outlines().
    return layOutGlyphs(m_private->face, text, heightMm / m_private->capHeightUnits, spacingMm, [](double, FT_GlyphSlot) {});
}

} // namespace Doc
