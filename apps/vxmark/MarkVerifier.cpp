/*
 * Reads the barcodes of a mark back from the simulated board's picture and tells the caller
 * whether the mark passes. verify() rebuilds what was sent from the reported contents, renders the
 * mark once around all its codes, and compares each code with that one image; codes that verify go
 * on to grade() when grading is on. Counters and the first failure build up over the whole run,
 * while the placement offsets and grading settings apply from the next verify() call.
 */
#include "MarkVerifier.h"

#include "CodeGrader.h"
#include "CodeVerifier.h"

#include "core/PathVariant.h"
#include "doc/BarcodeEntity.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "doc/content/BarcodeGeometry.h"
#include "laser/sim/SimBoard.h"
#include "laser/sim/SimFieldRenderer.h"

#include <QtMath>

#include <algorithm>
#include <memory>

namespace VxMark {

namespace {

// Blank field around the codes in the verification render, modules.
constexpr double kMarginModules = 8.0;
// With grading: enough for the widest quiet zone a grade looks at.
constexpr double kGradeMarginModules = 13.0;

// One barcode of the mark being checked. The expected part serves the comparison and the grade;
// the modules and bar height are used for grading alone.
struct SentCode
{
    int id = 0;
    ExpectedCode expected;
    QVector<QBitArray> modules;
    double barHeightMm = 0.0;
    QPointF centreMm; //!< of the symbol, on the field
};

QString position(const QPointF& mm)
{
    return QStringLiteral("%1,%2").arg(mm.x(), 0, 'f', 1).arg(mm.y(), 0, 'f', 1);
}

//! The code as it was sent: the live entity with the reported content.
bool sentCode(Doc::Document* document, int id, const QString& text, SentCode* code)
{
    // The cast gives null for an entity that is gone or is not a barcode, and the caller then
    // skips that content.
    const auto live = document->storage()->queryEntity(id).dynamicCast<Doc::BarcodeEntity>();
    if (!live)
        return false;
    // The controller advances the variable data before a mark is counted, so the live barcode may
    // already hold the next content. The reported text therefore goes into a private copy, which
    // leaves the document untouched.
    std::unique_ptr<Doc::Entity> copy(live->clone());
    auto* barcode = static_cast<Doc::BarcodeEntity*>(copy.get());
    if (barcode->contentText() != text && !barcode->setTextData(0, text))
        return false;
    code->id = id;
    code->expected.symbology =
        Doc::BarcodeGeometry::typeName(static_cast<Doc::BarcodeGeometry::Type>(int(barcode->symbology())));
    code->expected.text = text;
    code->expected.boundsMm = barcode->symbolRect();
    code->expected.gs1 = barcode->isGs1();
    code->expected.moduleMm = barcode->moduleSize();
    const QTransform t = barcode->placement();
    // The angle of the transformed x axis: a quarter turn has m11 = 0 and m12 = 1, which gives 90
    // degrees.
    code->expected.rotation = qRadiansToDegrees(std::atan2(t.m12(), t.m11()));
    code->modules = barcode->modules();
    // The bars' height as encoded: the code's extent in its own frame.
    bool invertible = false;
    // Measured on the field, a code turned by 90 degrees would give its width as the height;
    // undoing the placement first avoids that.
    const QTransform toLocal = t.inverted(&invertible);
    Core::PathVariant local = barcode->pathVariant();
    if (invertible)
        local.transform(toLocal);
    code->barHeightMm = local.boundingRect().height();
    code->centreMm = t.map(local.boundingRect().center());
    return true;
}

CodeGrade gradeOf(const QImage& image, const RenderFrame& frame, const SentCode& c)
{
    GradedCode code;
    code.code = c.expected;
    code.modules = c.modules;
    code.barHeightMm = c.barHeightMm;
    code.centreMm = c.centreMm;
    return CodeGrader::grade(image, frame, code);
}

} // namespace

MarkVerifier::MarkVerifier(Doc::Document* document, Laser::Sim::SimBoard* board, double spotMm, QTextStream* out)
    : m_document(document)
    , m_board(board)
    , m_spotMm(spotMm)
    , m_out(out)
{
}

bool MarkVerifier::grade(int mark, const CodeGrade& grade, const ExpectedCode& code, QString* line)
{
    if (!grade.graded) {
        *line += QStringLiteral("\nmark %1: not graded %2 %3: %4").arg(mark).arg(code.symbology, code.text, grade.why);
        // Without a minimum, a code that cannot be graded is just reported; with one, it fails the
        // mark. Neither case adds to m_graded.
        if (m_minGrade < 0)
            return true;
        if (m_gradeFailure.isEmpty() && m_failure.isEmpty())
            m_gradeFailure = QStringLiteral("%1 %2 of mark %3 could not be graded: %4")
                                 .arg(code.symbology, code.text)
                                 .arg(mark)
                                 .arg(grade.why);
        return false;
    }
    ++m_graded;
    *line += QStringLiteral("\nmark %1: grade %2 %3 %4: %5")
                 .arg(mark)
                 .arg(QString(grade.letter()), code.symbology, code.text, grade.summary());
    // Grades run from 0 (F) to 4 (A), so a minimum of 3 (B) fails a C, which is 2. A negative
    // minimum accepts every letter.
    if (m_minGrade < 0 || CodeGrade::fromLetter(QString(grade.letter())) >= m_minGrade)
        return true;
    // Both failure texts are tested here and in verify(), so at most one of them is ever set: that
    // of the run's first failure, whichever kind it was.
    if (m_gradeFailure.isEmpty() && m_failure.isEmpty()) {
        const GradeParameter* low = grade.lowest();
        m_gradeFailure = QStringLiteral("%1 %2 of mark %3 graded %4, below %5: %6 %7 (%8)")
                             .arg(code.symbology, code.text)
                             .arg(mark)
                             .arg(QString(grade.letter()), QString(CodeGrade::letterOf(m_minGrade)), low->name,
                                  QString(CodeGrade::letterOf(low->grade)), low->valueText());
    }
    return false;
}

void MarkVerifier::setGrading(bool grade, int minGrade)
{
    // A minimum switches grading on by itself, even when grade is false.
    m_grade = grade || minGrade >= 0;
    m_minGrade = minGrade;
}

bool MarkVerifier::verify(int mark, const QList<QPair<int, QVariant>>& contents)
{
    // The controller names each entity by its place in the drawing order.
    const QList<int> drawn = m_document->storage()->queryInfiniteDrawEntities();
    QList<SentCode> codes;
    // Contents come placement by placement, so 6 contents over 3 offsets make 2 per placement, and
    // index 4 belongs to offset 4 / 2 = 2. With fewer contents than offsets this is 0 and nothing
    // is shifted.
    const int perPlacement = m_offsets.isEmpty() ? 0 : contents.size() / m_offsets.size();
    for (int i = 0; i < contents.size(); ++i) {
        const QPair<int, QVariant>& content = contents.at(i);
        SentCode code;
        // The reported place is checked against the drawing order before it is used as an index.
        if (content.first >= 0 && content.first < drawn.size()
            && sentCode(m_document, drawn.at(content.first), content.second.toString(), &code)) {
            if (perPlacement > 0)
                code.expected.boundsMm.translate(m_offsets.value(i / perPlacement));
            codes << code;
        }
    }
    // A mark without barcodes passes. So does an empty list, which the session passes for the
    // earlier marks of a report that counts several.
    if (codes.isEmpty())
        return true;

    // One render of this mark around all its codes, fine enough for the smallest module.
    QRectF region;
    double smallest = codes.first().expected.moduleMm;
    for (const SentCode& c : qAsConst(codes)) {
        // The margin follows each code's own module size: 0.5 mm modules get 4 mm around them, or
        // 6.5 mm with grading.
        const double margin = (m_grade ? kGradeMarginModules : kMarginModules) * c.expected.moduleMm;
        region = region.united(c.expected.boundsMm.adjusted(-margin, -margin, margin, margin));
        smallest = std::min(smallest, c.expected.moduleMm);
    }
    Laser::Sim::SimRenderOptions options;
    options.regionMm = region;
    // Scaled for the smallest module, so larger ones get more pixels: with modules of 0.25 and 0.5
    // mm the scale is 40 px/mm, which gives 10 and 20 pixels per module.
    options.pxPerMm = kPixelsPerModule / smallest;
    options.spotPen = true;
    options.spotMm = m_spotMm;
    options.showRedLight = false;
    options.fieldSizeMm = m_board->fieldSizeMm();
    const QImage image = m_board->render(m_board->documentStrokes(mark), options);
    // Region and scale come from the options the image was rendered with, so that pixels and
    // millimetres correspond in the checks.
    const RenderFrame frame{Laser::Sim::SimFieldRenderer::regionOf(options),
                            Laser::Sim::SimFieldRenderer::scaleOf(options)};

    bool allGood = true;
    // A failed code does not end the loop; each code gets its line, and the result is false if one
    // of them failed.
    for (const SentCode& c : qAsConst(codes)) {
        const CodeCheck check = CodeVerifier::check(image, frame, c.expected);
        QString line;
        if (check.verdict == CodeCheck::Verified) {
            ++m_verified;
            line = QStringLiteral("mark %1: verified %2 %3 at %4")
                       .arg(mark)
                       .arg(check.symbology, check.text, position(check.centreMm));
            // The code already counts as verified here, even if its grade then fails the mark.
            if (m_grade && !grade(mark, gradeOf(image, frame, c), c.expected, &line))
                allGood = false;
        } else {
            allGood = false;
            line = QStringLiteral("mark %1: %2 %3 %4 sent at %5: %6")
                       .arg(mark)
                       .arg(check.verdict == CodeCheck::Unreadable ? QStringLiteral("unreadable")
                                                                   : QStringLiteral("mismatch"),
                            c.expected.symbology, c.expected.text, position(c.expected.boundsMm.center()), check.why);
            if (m_failure.isEmpty() && m_gradeFailure.isEmpty())
                m_failure = line;
        }
        *m_out << line << "\n";
    }
    m_out->flush();
    return allGood;
}

} // namespace VxMark
