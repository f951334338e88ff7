#pragma once
// vxmark mark --verify: after each mark, the simulated board's render of that
// mark is read back and every barcode is compared with what was sent (text,
// symbology, place, orientation), one line per code; with grading, each
// verified code is also graded for print quality. A separate step of the
// mark command, called by the session for each mark. Main thread only.
#include <QPointF>
#include <QList>
#include <QPair>
#include <QTextStream>
#include <QVariant>

namespace Doc { class Document; }
namespace Laser { namespace Sim { class SimBoard; } }

namespace VxMark {

struct CodeGrade;
struct ExpectedCode;

class MarkVerifier
{
public:
    //! spotMm > 0 overrides the layers' dot diameters as the width of the marks.
    MarkVerifier(Doc::Document* document, Laser::Sim::SimBoard* board, double spotMm, QTextStream* out);

    //! Checks the n-th mark of the run (the n-th document the board finished)
    //! against the contents the controller reported for it (pairs of the
    //! entity's place in the drawing order and its text); false when a code
    //! was unreadable or not the one sent (its line says why).
    bool verify(int mark, const QList<QPair<int, QVariant>>& contents);
    //! The run marks the document once at each offset (mm); the contents of
    //! a mark then come placement by placement.
    void setPlacementOffsets(const QList<QPointF>& offsets) { m_offsets = offsets; }

    //! Grades every verified code as well (one line each); with minGrade
    //! 0..4 (F..A) a code graded below it fails like one that does not verify.
    void setGrading(bool grade, int minGrade);
    int gradedCodes() const { return m_graded; }

    int verifiedCodes() const { return m_verified; }
    //! The first failed code's line, empty when none failed.
    QString failure() const { return m_failure; }
    //! Why the first code graded below the minimum failed, empty when none did.
    QString gradeFailure() const { return m_gradeFailure; }

    //! Pixels per module the verification renders at, at least.
    static constexpr double kPixelsPerModule = 10.0;

private:
    //! Counts a grade and appends its line; false when below the minimum.
    bool grade(int mark, const CodeGrade& grade, const ExpectedCode& code, QString* line);

    Doc::Document* m_document;
    Laser::Sim::SimBoard* m_board;
    double m_spotMm;
    QList<QPointF> m_offsets;
    QTextStream* m_out;
    int m_verified = 0;
    QString m_failure;
    bool m_grade = false;
    int m_minGrade = -1;
    int m_graded = 0;
    QString m_gradeFailure;
};

} // namespace VxMark
