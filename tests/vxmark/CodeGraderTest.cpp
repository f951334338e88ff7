// Print-quality grades of codes drawn on purpose: clean ones grade A, codes
// damaged in one way (a spot too large, modules dropped, low contrast, an
// axis stretched, voids in the bars) grade lower in the parameter that
// measures that damage.
#include "CodeGrader.h"

#include "doc/content/BarcodeGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <gtest/gtest.h>

using Doc::BarcodeGeometry;
using VxMark::CodeGrade;
using VxMark::CodeGrader;
using VxMark::GradedCode;
using VxMark::GradeParameter;
using VxMark::RenderFrame;

namespace {

// Together these fix the image scale: 10 px per module at 0.5 mm per module is 20 px per mm.
constexpr double kPxPerModule = 10.0;
constexpr double kModuleMm = 0.5;

// draw() applies each damage at its own stage: StretchedAxis in the transform, LowContrast in the
// fill colour, the other three by painting over the finished modules.
enum class Damage { None, SpotTooLarge, ModulesDropped, LowContrast, StretchedAxis, VoidsInBars };

// The image carries the damage while `sent` describes the undamaged code; the grader is given
// both.
struct Drawn
{
    QImage image;
    RenderFrame frame;
    GradedCode sent;
};

// Draws `text` as `type` with a damage; `sent` is the code as it was asked for.
Drawn draw(BarcodeGeometry::Type type, const QString& text, Damage damage)
{
    BarcodeGeometry code;
    QString error;
    const bool linear = BarcodeGeometry::isLinear(type);
    // EXPECT and not ASSERT, because ASSERT macros return void and cannot stand in a function with
    // a result. After a failed encode the test is marked failed but drawing goes on.
    EXPECT_TRUE(code.encode(type, text, kModuleMm, 12, linear ? 8.0 : 0.0, &error)) << error.toStdString();
    const QSizeF size = code.sizeMm();
    const QPointF origin(10, 5);
    const double x = kModuleMm;
    const double q = code.quietZoneModules() * x;

    Drawn d;
    // The region reaches 2 mm (40 px) past the code on each side, which leaves room for a
    // stretched or overburnt drawing.
    d.frame.regionMm = QRectF(origin - QPointF(2, 2), size + QSizeF(4, 4));
    d.frame.pxPerMm = kPxPerModule / x;
    d.image = QImage(int(d.frame.regionMm.width() * d.frame.pxPerMm), int(d.frame.regionMm.height() * d.frame.pxPerMm),
                     QImage::Format_RGB32);
    d.image.fill(Qt::white);

    QPainterPath modules;
    // With odd-even filling a polygon inside another cuts a hole, so light areas enclosed by dark
    // ones stay white.
    modules.setFillRule(Qt::OddEvenFill);
    for (const QPolygonF& p : code.polygons())
        modules.addPolygon(p);
    const QTransform place = QTransform::fromTranslate(origin.x(), origin.y());
    // Taken before the damage transform, so the bounds handed to the grader are the intended ones
    // even when the drawn code is stretched.
    const QRectF bounds = place.map(modules).boundingRect();
    QTransform damageTransform;
    if (damage == Damage::StretchedAxis) // 12 % wider about the centre
        damageTransform = QTransform::fromTranslate(-bounds.center().x(), 0) * QTransform::fromScale(1.12, 1.0)
            * QTransform::fromTranslate(bounds.center().x(), 0);
    // In millimetres y grows upwards, on the image downwards. The largest y, regionMm.bottom(),
    // lands on pixel row 0 and the negative scale does the flip: a point 2 mm below that edge is
    // at row 40.
    const QTransform toImage = QTransform::fromTranslate(-d.frame.regionMm.left(), -d.frame.regionMm.bottom())
        * QTransform::fromScale(d.frame.pxPerMm, -d.frame.pxPerMm);
    // QTransform products apply from left to right: place the code, damage it in millimetres, then
    // convert to pixels. Another order would stretch about the wrong centre.
    const QTransform all = place * damageTransform * toImage;

    QPainter painter(&d.image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dark = damage == Damage::LowContrast ? QColor(110, 110, 110) : QColor(Qt::black);
    painter.fillPath(all.map(modules), dark);
    // Half the pen's width falls outside the outline. For linear codes 5.5 px adds 2.75 px per
    // edge, so a one-module gap of 10 px shrinks to 4.5 px; for matrix codes 4.5 px leaves a gap
    // of 5.5 px.
    if (damage == Damage::SpotTooLarge) // the burn spreads past the module edges
        painter.strokePath(all.map(modules), QPen(dark, (linear ? 0.55 : 0.45) * kPxPerModule, Qt::SolidLine,
                                                  Qt::SquareCap, Qt::MiterJoin));
    const QVector<QBitArray>& matrix = code.modules();
    // A module's square on the image: row 0 at the top.
    auto moduleRect = [&](int row, int col, double height) {
        // Row 0 has its top one quiet zone below the upper edge and later rows lie lower, as y
        // still grows upwards here; the rectangle is therefore built from its lower edge, top -
        // height.
        const double top = size.height() - q - row * height;
        return all.mapRect(QRectF(QPointF(q + col * x, top - height), QSizeF(x, height)));
    };
    if (damage == Damage::ModulesDropped) {
        // Three dark data modules, far apart, not marked.
        int dropped = 0;
        // Takes rows 2, 6, 10 and so on, and stays two modules away from the edges to spare the
        // border pattern of a Data Matrix. In a QR code row 2, column 2 belongs to a finder
        // pattern, so this damage does not suit that type.
        for (int row = 2; row < matrix.size() - 2 && dropped < 3; row += 4)
            for (int col = 2; col < matrix.at(row).size() - 2 && dropped < 3; ++col)
                if (matrix.at(row).testBit(col)) {
                    painter.fillRect(moduleRect(row, col, x), Qt::white);
                    ++dropped;
                    break;
                }
        // A symbol too small for three hits would be damaged less than the test case assumes.
        EXPECT_EQ(dropped, 3);
    }
    if (damage == Damage::VoidsInBars) {
        // A narrow unmarked slit in the middle of every wide bar, over 30..70 % of the height.
        const QBitArray& row = matrix.first();
        // Goes through the row run by run: `end` stops one past the last module of the same
        // colour, and the next run starts there.
        for (int col = 0; col < row.size();) {
            int end = col;
            while (end < row.size() && row.testBit(end) == row.testBit(col))
                ++end;
            if (row.testBit(col) && end - col >= 2) {
                // For a bar over modules 4 to 6, col is 4 and end is 7, so the middle is at 5.5;
                // dividing by an integer would give 5. The slit is a quarter module (2.5 px) wide.
                const double mid = q + (col + end) / 2.0 * x;
                const double barBottom = size.height() - code.rowHeightMm(); // no quiet zone above the bars
                painter.fillRect(all.mapRect(QRectF(QPointF(mid - 0.125 * x, barBottom + 0.3 * code.rowHeightMm()),
                                                    QSizeF(0.25 * x, 0.4 * code.rowHeightMm()))),
                                 Qt::white);
            }
            col = end;
        }
    }
    // Ends painting before the image is handed out, since the painter would otherwise still be
    // active on it while the result is returned.
    painter.end();

    d.sent.code.symbology = BarcodeGeometry::typeName(type);
    d.sent.code.text = text;
    d.sent.code.moduleMm = x;
    d.sent.code.boundsMm = bounds;
    d.sent.modules = matrix;
    // Zero for matrix codes, which have no bars.
    d.sent.barHeightMm = linear ? code.rowHeightMm() : 0.0;
    return d;
}

QString textFor(BarcodeGeometry::Type type)
{
    // EAN-13 takes digits only. These are its twelve data digits; the thirteenth is a check digit
    // derived from them (weighted sum 89, so 1 completes it to 90).
    return type == BarcodeGeometry::Ean13 ? QStringLiteral("400638133393") : QStringLiteral("SN0007-LOT42");
}

std::string report(const CodeGrade& g)
{
    return (QStringLiteral("%1 (%2) %3").arg(QString(g.letter())).arg(g.grade).arg(g.summary()) + g.why).toStdString();
}

struct CleanCase
{
    const char* name;
    BarcodeGeometry::Type type;
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const CleanCase& row, std::ostream* os) { *os << row.name; }

class CleanCode : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanCode, GradesA)
{
    const Drawn d = draw(GetParam().type, textFor(GetParam().type), Damage::None);
    const CodeGrade g = CodeGrader::grade(d.image, d.frame, d.sent);
    // Stops here when nothing was graded, as the letter and the parameters would then say nothing
    // about the print.
    ASSERT_TRUE(g.graded) << g.why.toStdString();
    EXPECT_EQ(g.letter(), QLatin1Char('A')) << report(g);
    for (const GradeParameter& p : g.parameters)
        EXPECT_EQ(p.grade, 4.0) << p.name.toStdString() << ": " << report(g);
}

const CleanCase kCleanCases[] = {
    {"dataMatrix", BarcodeGeometry::DataMatrix},
    {"qr", BarcodeGeometry::QrCode},
    {"code128", BarcodeGeometry::Code128},
    {"ean13", BarcodeGeometry::Ean13},
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Codes, CleanCode, ::testing::ValuesIn(kCleanCases),
                         [](const ::testing::TestParamInfo<CleanCase>& row) { return std::string(row.param.name); });

struct DamageCase
{
    const char* name;
    BarcodeGeometry::Type type;
    Damage damage;
    // Compared as exact text with GradeParameter::name.
    const char* parameter; // the parameter that must fall, to the lowest grade of all
};

void PrintTo(const DamageCase& row, std::ostream* os) { *os << row.name; }

class DamagedCode : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCode, GradesLowerInTheParameterOfTheDamage)
{
    const DamageCase& row = GetParam();
    const Drawn d = draw(row.type, textFor(row.type), row.damage);
    const CodeGrade g = CodeGrader::grade(d.image, d.frame, d.sent);
    ASSERT_TRUE(g.graded) << g.why.toStdString();
    EXPECT_NE(g.letter(), QLatin1Char('A')) << report(g);
    const GradeParameter* lowest = g.lowest();
    ASSERT_NE(lowest, nullptr);
    const auto named = std::find_if(g.parameters.begin(), g.parameters.end(),
                                    [&](const GradeParameter& p) { return p.name == QLatin1String(row.parameter); });
    // A parameter renamed in the grader ends the test here, before the end iterator could be
    // dereferenced.
    ASSERT_NE(named, g.parameters.end()) << report(g);
    EXPECT_LT(named->grade, 4.0) << report(g);
    // Compares grades, not pointers, because several parameters may share the lowest grade.
    EXPECT_EQ(named->grade, lowest->grade) << report(g);
}

// VoidsInBars needs a linear type: draw() reads just the first module row and places the slits by
// the bar height.
const DamageCase kDamageCases[] = {
    {"dataMatrixSpotTooLarge", BarcodeGeometry::DataMatrix, Damage::SpotTooLarge, "modulation"},
    {"qrSpotTooLarge", BarcodeGeometry::QrCode, Damage::SpotTooLarge, "modulation"},
    {"dataMatrixModulesDropped", BarcodeGeometry::DataMatrix, Damage::ModulesDropped, "unused error correction"},
    {"dataMatrixLowContrast", BarcodeGeometry::DataMatrix, Damage::LowContrast, "symbol contrast"},
    {"qrLowContrast", BarcodeGeometry::QrCode, Damage::LowContrast, "symbol contrast"},
    {"dataMatrixStretchedAxis", BarcodeGeometry::DataMatrix, Damage::StretchedAxis, "axial non-uniformity"},
    {"qrStretchedAxis", BarcodeGeometry::QrCode, Damage::StretchedAxis, "axial non-uniformity"},
    {"code128SpotTooLarge", BarcodeGeometry::Code128, Damage::SpotTooLarge, "modulation"},
    {"ean13SpotTooLarge", BarcodeGeometry::Ean13, Damage::SpotTooLarge, "modulation"},
    {"code128LowContrast", BarcodeGeometry::Code128, Damage::LowContrast, "symbol contrast"},
    {"code128VoidsInBars", BarcodeGeometry::Code128, Damage::VoidsInBars, "defects"},
};

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCode, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& row) { return std::string(row.param.name); });

TEST(CodeGrade, LettersAndTheirGrades)
{
    EXPECT_EQ(CodeGrade::letterOf(4.0), QLatin1Char('A'));
    // 3.4 and 0.4 lie just below the half steps, so a conversion that rounded up would give A and
    // D.
    EXPECT_EQ(CodeGrade::letterOf(3.4), QLatin1Char('B'));
    EXPECT_EQ(CodeGrade::letterOf(0.4), QLatin1Char('F'));
    EXPECT_EQ(CodeGrade::fromLetter(QStringLiteral("b")), 3);
    EXPECT_EQ(CodeGrade::fromLetter(QStringLiteral("F")), 0);
    // The scale has no E. As 0 is the valid grade of F, an unknown letter needs -1.
    EXPECT_EQ(CodeGrade::fromLetter(QStringLiteral("E")), -1);
    EXPECT_EQ(CodeGrade::fromLetter(QStringLiteral("AB")), -1);
}

TEST(CodeGrader, CodeOutsideTheRenderIsNotGraded)
{
    Drawn d = draw(BarcodeGeometry::DataMatrix, textFor(BarcodeGeometry::DataMatrix), Damage::None);
    // At 20 px per mm this moves the expected place 10000 px to the right, past the edge of the
    // image.
    d.sent.code.boundsMm.translate(500, 0);
    EXPECT_FALSE(CodeGrader::grade(d.image, d.frame, d.sent).graded);
}

} // namespace
