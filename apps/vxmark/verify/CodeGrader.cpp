/*
 * Grades a marked code from a picture of the field, and can draw that picture itself from the dark
 * outlines for an estimate before marking. A symbol with several module rows is sampled module by
 * module through a grid and takes the lowest of its parameter grades. A single row is graded as a
 * bar code along ten scan lines, whose results are averaged. Grades run from 4 (A) to 0 (F), and
 * reflectance is in percent throughout.
 */
#include "CodeGrader.h"
#include "CodeGradeScale.h"
#include "LinearProfileGrade.h"
#include "ReadBackImage.h"

// Must stand before the ZXing include: with it Result::text() gives a UTF-8 std::string, which the
// comparison with the sent text relies on.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QPolygonF>
#include <QStringList>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace VxMark {

using namespace GradeScale;

namespace {

double unusedEcGrade(double uec) { return atLeast(uec, 0.62, 0.50, 0.37, 0.25); }

// The reader returns EAN-13 with its check digit, so the sent text is completed before the two are
// compared.
QString expectedText(const ExpectedCode& code)
{
    return code.symbology == QLatin1String("EAN13") ? CodeVerifier::ean13WithCheckDigit(code.text) : code.text;
}

// Reflectance (%) of a grey crop of the render, averaged over a disc.
class Reflectance
{
public:
    // The image must be 8-bit grey, since at() reads one byte per pixel. The QImage member shares
    // the pixel data and keeps it alive.
    explicit Reflectance(const QImage& gray) : m_gray(gray) {}

    //! Mean over the disc of radius r (pixels) around p; the field beyond the render counts as blank.
    double at(const QPointF& p, double r) const
    {
        const int x0 = int(std::floor(p.x() - r)), x1 = int(std::ceil(p.x() + r));
        const int y0 = int(std::floor(p.y() - r)), y1 = int(std::ceil(p.y() + r));
        double sum = 0.0;
        int n = 0;
        // The radius is held at half a pixel or more, as a smaller disc would mostly miss the
        // pixel centres it is tested against.
        const double r2 = std::max(r * r, 0.25);
        for (int y = y0; y <= y1; ++y) {
            const double dy = y + 0.5 - p.y();
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - p.x();
                if (dx * dx + dy * dy > r2)
                    continue;
                ++n;
                sum += (x < 0 || y < 0 || x >= m_gray.width() || y >= m_gray.height())
                    ? 255.0
                    : double(m_gray.constScanLine(y)[x]);
            }
        }
        // Dividing by 2.55 turns grey 0 to 255 into percent: a mean of 51 gives 20.
        return n > 0 ? sum / n / 2.55 : 100.0;
    }

private:
    QImage m_gray;
};

QImage grayCrop(const QImage& image, const QRect& rect)
{
    return ReadBackImage::grayOf(image.copy(rect));
}

// Error correction codewords of a DataMatrix (ECC 200) by rows and columns.
int dataMatrixEcCodewords(int rows, int cols)
{
    struct Size { int rows, cols, ec; };
    static const Size kSizes[] = {
        {10, 10, 5}, {12, 12, 7}, {14, 14, 10}, {16, 16, 12}, {18, 18, 14}, {20, 20, 18}, {22, 22, 20},
        {24, 24, 24}, {26, 26, 28}, {32, 32, 36}, {36, 36, 42}, {40, 40, 48}, {44, 44, 56}, {48, 48, 68},
        {52, 52, 84}, {64, 64, 112}, {72, 72, 144}, {80, 80, 192}, {88, 88, 224}, {96, 96, 272},
        {104, 104, 336}, {120, 120, 408}, {132, 132, 496}, {144, 144, 620}, {8, 18, 7}, {8, 32, 11},
        {12, 26, 14}, {12, 36, 18}, {16, 36, 24}, {16, 48, 28}};
    for (const Size& s : kSizes)
        if (s.rows == rows && s.cols == cols)
            return s.ec;
    // 0 for a size not in the table; grade2d then works with an estimate.
    return 0;
}

// Error correction codewords of a QR code of versions 1..10 by level; 0 when not known.
int qrEcCodewords(int version, const std::string& level)
{
    static const int kEc[10][4] = {{7, 10, 13, 17},    {10, 16, 22, 28},   {15, 26, 36, 44},   {20, 36, 52, 64},
                                   {26, 48, 72, 88},   {36, 64, 96, 112},  {40, 72, 108, 130}, {48, 88, 132, 156},
                                   {60, 110, 160, 192}, {72, 130, 192, 224}};
    static const std::string kLevels = "LMQH";
    // Only the first letter of the level counts, and its place in "LMQH" is the column: version 1
    // with "M" reads kEc[0][1], which is 10. The empty test comes first because front() needs a
    // character.
    const size_t l = level.empty() ? std::string::npos : kLevels.find(level.front());
    if (version < 1 || version > 10 || l == std::string::npos)
        return 0;
    return kEc[version - 1][l];
}

// The code as zxing reads it from the crop (invalid when it does not).
ZXing::Result decode(const QImage& gray, const QString& symbology)
{
    // The view only points into gray, which must live until the reading is done. The line length
    // is passed because QImage pads its rows.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ReadBackImage::formatOf(symbology));
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setMaxNumberOfSymbols(1);
    hints.setBinarizer(ZXing::Binarizer::FixedThreshold);
    ZXing::Result r = ZXing::ReadBarcode(view, hints);
    // The other binarizers are tried only while nothing valid was read, so the first success is
    // kept. After the last failure the invalid result is returned.
    for (const ZXing::Binarizer binarizer : {ZXing::Binarizer::LocalAverage, ZXing::Binarizer::GlobalHistogram}) {
        if (r.isValid())
            break;
        hints.setBinarizer(binarizer);
        r = ZXing::ReadBarcode(view, hints);
    }
    return r;
}

// ---- 2-D ----

struct Module
{
    int row = 0, col = 0;
    bool dark = false;   // as sent
    bool fixed = false;  // finder, clock or timing pattern, or the quiet zone ring
    double r = 0.0;      // reflectance measured
};

bool isFixed(bool qr, int row, int col, int rows, int cols)
{
    if (row < 0 || col < 0 || row >= rows || col >= cols)
        return true; // quiet zone ring
    if (!qr)
        return row == 0 || col == 0 || row == rows - 1 || col == cols - 1;
    // The finder corners are 8 modules wide: 7 of the pattern and 1 of its light separator. Row
    // and column 6 hold the timing patterns.
    const bool finder = (row < 8 && col < 8) || (row < 8 && col >= cols - 8) || (row >= rows - 8 && col < 8);
    return finder || row == 6 || col == 6;
}

// Modules with a reflectance at their centre through a grid: module
// coordinates (col, row; 0,0 the top-left corner of the symbol) to pixels.
QVector<Module> sampleModules(const Reflectance& refl, const QTransform& grid, const QVector<QBitArray>& matrix,
                              bool qr, double radius)
{
    // The matrix must have at least one row; grade() refuses an empty one before it gets here.
    const int rows = matrix.size();
    const int cols = matrix.first().size();
    QVector<Module> out;
    out.reserve((rows + 2) * (cols + 2));
    // The loops go one module beyond the symbol on each side, so a 10 x 10 matrix gives 144
    // modules. The ring is never dark as sent, so a mark in the quiet zone shows as a wrong
    // module.
    for (int row = -1; row <= rows; ++row)
        for (int col = -1; col <= cols; ++col) {
            Module m;
            m.row = row;
            m.col = col;
            const bool inside = row >= 0 && col >= 0 && row < rows && col < cols;
            m.dark = inside && matrix.at(row).testBit(col);
            m.fixed = isFixed(qr, row, col, rows, cols);
            m.r = refl.at(grid.map(QPointF(col + 0.5, row + 0.5)), radius);
            out << m;
        }
    return out;
}

// Counts the modules whose measured side of the threshold differs from the one sent; a reflectance
// equal to the threshold counts as light.
int wrongModules(const QVector<Module>& modules, double threshold)
{
    int n = 0;
    for (const Module& m : modules)
        if ((m.r < threshold) != m.dark)
            ++n;
    return n;
}

// Mean length in pixels of one step along a row and one along a column. It is taken at a given
// point because under perspective the module size changes across the grid.
double pitchOf(const QTransform& grid, const QPointF& at)
{
    const QPointF o = grid.map(at);
    return (QLineF(o, grid.map(at + QPointF(1, 0))).length() + QLineF(o, grid.map(at + QPointF(0, 1))).length()) / 2.0;
}

// Codewords are placed in blocks of about 3 x 3 modules; zint does not tell
// which module belongs to which, so each such tile with a fault counts as one.
int faultyTiles(const QVector<Module>& modules, const std::function<bool(const Module&)>& faulty)
{
    QSet<qint64> tiles;
    // Tile row and tile column are packed into one key, so faults at (3, 3) and (5, 5) both fall
    // in tile (1, 1) and count once. Fixed modules are skipped, which also keeps the ring's
    // negative indices out of the division.
    for (const Module& m : modules)
        if (!m.fixed && faulty(m))
            tiles.insert((qint64(m.row / 3) << 32) | quint32(m.col / 3));
    return tiles.size();
}

// Chooses the grid that fits the sent modules best, measures the modules through it and derives
// the parameters from them. The lowest parameter grade becomes the symbol's grade, so a code that
// is not read gets 0 whatever the rest.
CodeGrade grade2d(const QImage& gray, const QTransform& ownGrid, const GradedCode& code)
{
    CodeGrade out;
    const QVector<QBitArray>& matrix = code.modules;
    const int rows = matrix.size();
    const int cols = matrix.first().size();
    const bool qr = code.code.symbology == QLatin1String("QR");
    const Reflectance refl(gray);

    // A threshold that does not depend on the grid, to compare grids with.
    int lo = 255, hi = 0;
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x) {
            lo = std::min<int>(lo, gray.constScanLine(y)[x]);
            hi = std::max<int>(hi, gray.constScanLine(y)[x]);
        }
    const double cropThreshold = (lo + hi) / 2.0 / 2.55;

    const ZXing::Result read = decode(gray, code.code.symbology);
    const QPolygonF square(QVector<QPointF>{QPointF(0, 0), QPointF(cols, 0), QPointF(cols, rows), QPointF(0, rows)});
    QTransform grid = ownGrid;
    double radius = kApertureModules / 2.0 * pitchOf(ownGrid, QPointF(cols / 2.0, rows / 2.0));
    // The known placement sets the mark to beat. A grid from the decoder replaces it only with
    // fewer wrong modules, so a tie keeps the placement.
    int best = wrongModules(sampleModules(refl, grid, matrix, qr, radius), cropThreshold);
    QPolygonF corners;
    if (read.isValid()) {
        // The decoder gives whole pixel indices; the half moves each corner to the middle of its
        // pixel, as in Reflectance::at.
        for (int i = 0; i < 4; ++i)
            corners << QPointF(read.position()[i].x + 0.5, read.position()[i].y + 0.5);
        // The corners in any of the eight orders: the one that fits the
        // modules sent best is how the code lies (zxing's corner order
        // depends on the symbology).
        for (int mirror = 0; mirror < 2; ++mirror)
            for (int turn = 0; turn < 4; ++turn) {
                QPolygonF quad;
                // The second pass goes round the other way: turn 1 takes the corners 1, 2, 3, 0
                // and, mirrored, 1, 0, 3, 2.
                for (int i = 0; i < 4; ++i)
                    quad << corners.at(mirror ? (turn - i + 4) % 4 : (turn + i) % 4);
                QTransform t;
                // No transform exists for a degenerate quadrilateral, and that order is passed
                // over.
                if (!QTransform::quadToQuad(square, quad, t))
                    continue;
                const double r = kApertureModules / 2.0 * pitchOf(t, QPointF(cols / 2.0, rows / 2.0));
                const int wrong = wrongModules(sampleModules(refl, t, matrix, qr, r), cropThreshold);
                if (wrong < best) {
                    best = wrong;
                    grid = t;
                    radius = r;
                }
            }
    }
    const QVector<Module> modules = sampleModules(refl, grid, matrix, qr, radius);

    double rMax = 0.0, rMin = 100.0;
    for (const Module& m : modules) {
        rMax = std::max(rMax, m.r);
        rMin = std::min(rMin, m.r);
    }
    const double sc = rMax - rMin;
    // The threshold lies midway between the lightest and darkest module, quiet zone ring included;
    // the modules are judged by it from here on, no longer by cropThreshold.
    const double gt = (rMax + rMin) / 2.0;
    // Each module graded by its modulation; one on the wrong side of the threshold is an F.
    auto moduleGrade = [&](const Module& m) {
        // Testing the contrast first also keeps the division below from a zero.
        if (sc <= 0.0 || (m.r < gt) != m.dark)
            return 0.0;
        // The distance from the threshold as a share of the largest possible: with reflectances
        // from 10 to 90 the threshold is 50, and a light module at 60 has 2 * 10 / 80 = 0.25,
        // grade 1.
        return atLeast(2.0 * std::fabs(m.r - gt) / sc, 0.50, 0.40, 0.30, 0.20);
    };

    int dataModules = 0;
    for (const Module& m : modules)
        dataModules += m.fixed ? 0 : 1;
    // A QR code has 17 + 4 * version modules a side, so 25 rows mean version 2. Its level is known
    // only from a successful read.
    int ec = qr ? qrEcCodewords((rows - 17) / 4, read.isValid() ? read.ecLevel() : std::string())
                : dataMatrixEcCodewords(rows, cols);
    // Without a table value a fifth of the data is assumed to be error correction, at 8 modules a
    // codeword: 400 data modules give 10. The minimum of 2 also keeps unusedEc from dividing by
    // zero.
    if (ec <= 0)
        ec = std::max(2, int(std::lround(0.2 * dataModules / 8.0)));
    // Each error uses up two correction codewords: 3 errors with 20 codewords leave 1 - 6 / 20 =
    // 0.7.
    auto unusedEc = [ec](int errors) { return std::max(0.0, 1.0 - 2.0 * errors / ec); };

    // Modulation: at each grade the codewords below it count as errors;
    // the grade holds while the error correction left is good for it.
    double mod = 0.0;
    // The best result over the four levels counts. If the faults below 4 leave correction worth
    // only 2, but those below 3 leave it worth 4, the levels give 2 and 3, and the modulation is 3
    // or better.
    for (int g = 4; g >= 1; --g) {
        const double uec = unusedEc(faultyTiles(modules, [&](const Module& m) { return moduleGrade(m) < g; }));
        mod = std::max(mod, std::min(double(g), unusedEcGrade(uec)));
    }
    // Only the value shown beside the grade: the weakest data module. The grade itself comes from
    // the loop above.
    double minModulation = 1.0;
    for (const Module& m : modules)
        if (!m.fixed && sc > 0.0)
            minModulation = std::min(minModulation, 2.0 * std::fabs(m.r - gt) / sc);

    // Fixed patterns and the quiet zone: the share of their modules below each grade.
    int fixedModules = 0;
    for (const Module& m : modules)
        fixedModules += m.fixed ? 1 : 0;
    double fpd = 0.0;
    // As with modulation, the best level wins. With 3 % of the modules below 4 and 1 % below 3,
    // level 4 gives 2, level 3 gives 3, and the grade is at least 3.
    for (int g = 4; g >= 1; --g) {
        int below = 0;
        for (const Module& m : modules)
            if (m.fixed && moduleGrade(m) < g)
                ++below;
        const double share = fixedModules > 0 ? double(below) / fixedModules : 0.0;
        fpd = std::max(fpd, std::min(double(g), atMost(share, 0.0, 0.02, 0.05, 0.09)));
    }
    // The share shown to the user counts modules on the wrong side of the threshold only, while
    // the grade above also counts weak ones.
    int wrongFixed = 0;
    for (const Module& m : modules)
        if (m.fixed && (m.r < gt) != m.dark)
            ++wrongFixed;
    const double damagedShare = fixedModules > 0 ? double(wrongFixed) / fixedModules : 0.0;

    // Here only modules on the wrong side are errors; weak but correct ones lower the modulation
    // instead.
    const int errors = faultyTiles(modules, [&](const Module& m) { return (m.r < gt) != m.dark; });
    const double uec = unusedEc(errors);

    // Axial and grid non-uniformity from the corners the decoder found.
    double an = 0.0, gnu = 0.0;
    // Without a read both stay 0 and grade as A, which cannot lift the symbol because the decode
    // parameter is then 0.
    if (corners.size() == 4) {
        const QTransform& t = grid;
        const QPointF c(cols / 2.0, rows / 2.0);
        const double xs = QLineF(t.map(c), t.map(c + QPointF(1, 0))).length();
        const double ys = QLineF(t.map(c), t.map(c + QPointF(0, 1))).length();
        // Steps of 10 and 10.5 pixels give 0.5 / 10.25, about 0.05, which is still an A.
        an = std::fabs(xs - ys) / ((xs + ys) / 2.0);
        // In a parallelogram the sums of opposite corners are equal and the skew is zero, so a
        // plain turn or stretch adds nothing. One corner pulled 8 pixels off at a pitch of 10
        // gives 8 / 4 / 10 = 0.2 modules.
        const QPointF skew = corners.at(0) - corners.at(1) + corners.at(2) - corners.at(3);
        gnu = std::hypot(skew.x(), skew.y()) / 4.0 / ((xs + ys) / 2.0);
    }
    // A valid read with another text counts as not read.
    const bool decoded = read.isValid() && QString::fromStdString(read.text()) == expectedText(code.code);

    out.parameters = {
        {kSymbolContrast, sc, contrastGrade(sc)},
        {kModulation, minModulation, mod},
        {kFixedPattern, damagedShare, fpd},
        {kAxial, an, atMost(an, 0.06, 0.08, 0.10, 0.12)},
        {kGrid, gnu, atMost(gnu, 0.38, 0.50, 0.63, 0.75)},
        {kUnusedEc, uec, unusedEcGrade(uec)},
        {kDecode, decoded ? 1.0 : 0.0, decoded ? 4.0 : 0.0},
    };
    out.grade = 4.0;
    for (const GradeParameter& p : qAsConst(out.parameters))
        out.grade = std::min(out.grade, p.grade);
    out.graded = true;
    return out;
}


} // namespace

// Contrast and reflectance values are already percentages, while the damage is a share from 0 to 1
// and is scaled here.
QString GradeParameter::valueText() const
{
    if (name == kDecode)
        return value > 0.0 ? QStringLiteral("read") : QStringLiteral("not read");
    if (name == kSymbolContrast || name == kMinReflectance || name == kEdgeContrast)
        return QStringLiteral("%1%").arg(value, 0, 'f', 0);
    if (name == kFixedPattern)
        return QStringLiteral("%1% damaged").arg(value * 100.0, 0, 'f', 0);
    return QString::number(value, 'f', 2);
}

// Among equal grades the first in the list is returned; null when there are no parameters. The
// pointer goes into this object's own list and must not outlive it.
const GradeParameter* CodeGrade::lowest() const
{
    const GradeParameter* low = nullptr;
    for (const GradeParameter& p : parameters)
        if (!low || p.grade < low->grade)
            low = &p;
    return low;
}

QString CodeGrade::summary() const
{
    QStringList parts;
    for (const GradeParameter& p : parameters)
        parts << QStringLiteral("%1 %2 %3").arg(p.name, QString(letterOf(p.grade)), p.valueText());
    return parts.join(QStringLiteral(", "));
}

// The limits lie halfway between the whole grades because the scan line mean of a bar code can be
// a fraction: 2.6 is a B.
QChar CodeGrade::letterOf(double grade)
{
    return grade >= 3.5 ? QLatin1Char('A')
        : grade >= 2.5  ? QLatin1Char('B')
        : grade >= 1.5  ? QLatin1Char('C')
        : grade >= 0.5  ? QLatin1Char('D')
                        : QLatin1Char('F');
}

int CodeGrade::fromLetter(const QString& letter)
{
    static const QString kLetters = QStringLiteral("FDCBA");
    // The length is checked because indexOf would find an empty text at 0 and "DC" at 1. The index
    // is the grade, so "C" or "c" gives 2.
    if (letter.size() != 1)
        return -1;
    const int i = kLetters.indexOf(letter.toUpper());
    return i < 0 ? -1 : i;
}

int CodeGrader::quietZoneModules(const QString& symbology)
{
    if (symbology == QLatin1String("DataMatrix"))
        return 1;
    if (symbology == QLatin1String("QR"))
        return 4;
    if (symbology == QLatin1String("Code128"))
        return 10;
    if (symbology == QLatin1String("EAN13"))
        return 11; // 11 on the left, 7 on the right
    return 10;
}

// Finds where the code lies in the picture, cuts it out with its quiet zone and grades it by
// modules or by scan lines. When the result is not graded, why holds the reason.
CodeGrade CodeGrader::grade(const QImage& image, const RenderFrame& frame, const GradedCode& code)
{
    CodeGrade out;
    const ExpectedCode& sent = code.code;
    // The negated comparisons also refuse NaN.
    if (code.modules.isEmpty() || code.modules.first().isEmpty() || !(sent.moduleMm > 0.0) || !(frame.pxPerMm > 0.0)) {
        out.why = QStringLiteral("no modules to grade");
        return out;
    }
    // A bar code comes as a single row of modules, so the row count alone decides the way of
    // grading.
    const bool linear = code.modules.size() == 1;
    const int rows = code.modules.size();
    const int cols = code.modules.first().size();
    const double x = sent.moduleMm;
    const double width = cols * x;
    const double height = linear ? (code.barHeightMm > 0.0 ? code.barHeightMm : sent.boundsMm.height()) : rows * x;
    const int quiet = quietZoneModules(sent.symbology);
    const int quietRight = sent.symbology == QLatin1String("EAN13") ? 7 : quiet;

    // The code's own frame: centre, turn, symbol width and height (mm).
    const QPointF centre = code.centreMm ? *code.centreMm : sent.boundsMm.center();
    const double angle = qDegreesToRadians(sent.rotation);
    auto toField = [&](double lx, double ly) {
        return centre + QPointF(lx * std::cos(angle) - ly * std::sin(angle), lx * std::sin(angle) + ly * std::cos(angle));
    };
    // Two modules more than the quiet zone: a QR code with modules of 0.5 mm gets (4 + 2) * 0.5 =
    // 3 mm on each side.
    const double margin = (quiet + 2) * x;
    const QRectF cropMm = sent.boundsMm.adjusted(-margin, -margin, margin, margin);
    // Rounded outward to whole pixels and cut to the picture; what falls beyond its edge is read
    // as blank by Reflectance::at.
    const QRect cropPx = QRectF(frame.toPixel(cropMm.topLeft()), frame.toPixel(cropMm.bottomRight()))
                             .normalized()
                             .toAlignedRect()
                             .intersected(image.rect());
    if (cropPx.isEmpty()) {
        out.why = QStringLiteral("the code lies outside the render");
        return out;
    }
    const QImage gray = grayCrop(image, cropPx);
    // From the code's own frame through field and picture to the crop, whose origin is subtracted
    // last.
    auto toCrop = [&](double lx, double ly) { return frame.toPixel(toField(lx, ly)) - QPointF(cropPx.topLeft()); };

    if (!linear) {
        // Module (col, row) from the top-left corner to crop pixels.
        const QPolygonF square(QVector<QPointF>{QPointF(0, 0), QPointF(cols, 0), QPointF(cols, rows), QPointF(0, rows)});
        // Millimetres run upward, so the symbol's top row lies at +height / 2. The corner order
        // must match square.
        const QPolygonF placed(QVector<QPointF>{toCrop(-width / 2, height / 2), toCrop(width / 2, height / 2),
                                                toCrop(width / 2, -height / 2), toCrop(-width / 2, -height / 2)});
        QTransform own;
        QTransform::quadToQuad(square, placed, own);
        return grade2d(gray, own, code);
    }

    // Ten scan lines across the bars between 10 % and 90 % of their height,
    // from quiet zone to quiet zone.
    const Reflectance refl(gray);
    const double radius = kApertureModules / 2.0 * x * frame.pxPerMm;
    // An EAN-13 of 95 modules with quiet zones of 11 and 7 takes 113 * 10 = 1130 samples a line.
    const int samples = (cols + quiet + quietRight) * kSamplesPerModule;
    QVector<QVector<GradeParameter>> scans;
    for (int k = 0; k < kScanLines; ++k) {
        // The first line lies at 10 % and the last at 90 %: bars of 10 mm are crossed from -4 to 4
        // mm.
        const double ly = -height / 2.0 + height * (0.1 + 0.8 * k / (kScanLines - 1));
        QVector<double> profile(samples);
        for (int i = 0; i < samples; ++i) {
            // Starts at the outer edge of the left quiet zone; the half puts each sample in the
            // middle of its step.
            const double lx = -width / 2.0 - quiet * x + (i + 0.5) * x / kSamplesPerModule;
            profile[i] = refl.at(toCrop(lx, ly), radius);
        }
        scans << gradeProfile(profile, code);
    }
    // Each parameter and the symbol: the mean of the scans.
    out.parameters = scans.first();
    // The parameters are matched by position, so gradeProfile must return the same ones in the
    // same order for each line.
    for (int p = 0; p < out.parameters.size(); ++p) {
        double value = 0.0, grade = 0.0;
        for (const QVector<GradeParameter>& s : qAsConst(scans)) {
            value += s.at(p).value;
            grade += s.at(p).grade;
        }
        out.parameters[p].value = value / scans.size();
        out.parameters[p].grade = grade / scans.size();
    }
    double total = 0.0;
    // The symbol's grade is the mean of each line's lowest grade, not the lowest mean: lines
    // graded (4, 2) and (2, 4) average 3 for both parameters, yet the symbol gets 2.
    for (const QVector<GradeParameter>& s : qAsConst(scans)) {
        double scanGrade = 4.0;
        for (const GradeParameter& p : s)
            scanGrade = std::min(scanGrade, p.grade);
        total += scanGrade;
    }
    out.grade = total / scans.size();
    out.graded = true;
    return out;
}

// Draws the outlines as black on white at a fixed scale and passes the picture to grade(), so an
// estimate and a real picture go through the same measurement.
CodeGrade CodeGrader::estimate(const GradedCode& code, const QVector<QPolygonF>& darkMm, double spotMm)
{
    QPainterPath dark;
    // With this rule an outline inside another cuts a hole, so light areas enclosed by dark ones
    // stay white.
    dark.setFillRule(Qt::OddEvenFill);
    for (const QPolygonF& p : darkMm)
        dark.addPolygon(p);
    GradedCode placed = code;
    // The position is taken from the outlines themselves. Turn and centre of the copy are cleared
    // so that grade() uses the middle of these bounds.
    placed.code.boundsMm = dark.boundingRect();
    placed.code.rotation = 0.0;
    placed.centreMm.reset();
    if (placed.code.boundsMm.isEmpty() || !(code.code.moduleMm > 0.0)) {
        CodeGrade out;
        out.why = QStringLiteral("no modules to grade");
        return out;
    }
    // Ten pixels a module give the measuring aperture a radius of 4 pixels.
    constexpr double kPxPerModule = 10.0;
    // One module wider than the margin grade() cuts out, so its crop stays inside the picture.
    const double margin = (quietZoneModules(code.code.symbology) + 3) * code.code.moduleMm;
    RenderFrame frame;
    frame.regionMm = placed.code.boundsMm.adjusted(-margin, -margin, margin, margin);
    frame.pxPerMm = kPxPerModule / code.code.moduleMm;
    QImage image(QSize(int(std::ceil(frame.regionMm.width() * frame.pxPerMm)),
                       int(std::ceil(frame.regionMm.height() * frame.pxPerMm))),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    // The shift is applied first, then the scale. bottom() is the largest y of the region, so the
    // flip puts that edge on pixel row 0.
    const QTransform toImage = QTransform::fromTranslate(-frame.regionMm.left(), -frame.regionMm.bottom())
        * QTransform::fromScale(frame.pxPerMm, -frame.pxPerMm);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath onImage = toImage.map(dark);
    painter.fillPath(onImage, Qt::black);
    // The pen runs along the outline and adds half the spot on each side: a spot of 0.1 mm widens
    // a bar by 0.1 mm and narrows the gaps as much.
    if (spotMm > 0.0)
        painter.strokePath(onImage, QPen(Qt::black, spotMm * frame.pxPerMm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The painting must be finished before the image is read.
    painter.end();
    return grade(image, frame, placed);
}

} // namespace VxMark
