#pragma once
// Print-quality grade of a marked code from a render of the field, in the
// manner of ISO/IEC 15415 (2-D: symbol contrast, modulation, fixed pattern
// damage, axial and grid non-uniformity, unused error correction, decode)
// and ISO/IEC 15416 (1-D: reflectance profiles of ten scan lines, each
// graded on symbol contrast, minimum reflectance, minimum edge contrast,
// modulation, defects, decodability and decode; the symbol grade is their
// mean). Reflectance is the grey value of the render (white 100 %, black
// 0 %) averaged over a round aperture of 0.8 module. The module grid comes
// from the decoder's corner points, or from the code's own geometry when
// that fits the render better. A value class without state; any thread.
#include "CodeVerifier.h"

#include <QBitArray>
#include <QImage>
#include <QPolygonF>
#include <QString>
#include <QVector>

#include <optional>

namespace VxMark {

//! One measured parameter: its value and its grade 4 (A) .. 0 (F).
struct GradeParameter
{
    QString name;       //!< "symbol contrast", "modulation", ...
    double value = 0.0; //!< reflectance in %, or a ratio
    double grade = 0.0; //!< 4 A, 3 B, 2 C, 1 D, 0 F; 1-D codes: the mean over the scan lines
    QString valueText() const;
};

struct CodeGrade
{
    bool graded = false;  //!< false: the code could not be found in the render (see why)
    QString why;
    double grade = 0.0;   //!< overall 4 (A) .. 0 (F): the lowest parameter (2-D), the mean of the scans (1-D)
    QVector<GradeParameter> parameters;

    QChar letter() const { return letterOf(grade); }
    //! The parameter with the lowest grade (the first of equals); null when none.
    const GradeParameter* lowest() const;
    //! "A 92% symbol contrast, ..." one entry per parameter.
    QString summary() const;

    //! 'A' for 3.5 and above, 'B' 2.5, 'C' 1.5, 'D' 0.5, else 'F'.
    static QChar letterOf(double grade);
    //! 4 for 'A' .. 0 for 'F' (either case); -1 for anything else.
    static int fromLetter(const QString& letter);
};

//! What the grader needs beyond what the verifier does: the module matrix
//! of the code as sent (rows top to bottom, true dark) and, for 1-D codes,
//! the bar height.
struct GradedCode
{
    ExpectedCode code;
    QVector<QBitArray> modules;
    double barHeightMm = 0.0;
    //! The symbol's centre on the field; without it the centre of code.boundsMm,
    //! which is the symbol's only while the code is not turned off the axes
    //! (a turned code's bounds depend on which corner modules are dark).
    std::optional<QPointF> centreMm;
};

class CodeGrader
{
public:
    static CodeGrade grade(const QImage& image, const RenderFrame& frame, const GradedCode& code);
    //! The grade a code would get before it is marked: its dark modules
    //! (closed polygons, mm, y up) drawn filled with the burn spreading half
    //! the spot past their edges, as a fill whose lines reach the edges
    //! burns them, then graded. code.code's bounds and turn are ignored.
    static CodeGrade estimate(const GradedCode& code, const QVector<QPolygonF>& darkMm, double spotMm);
    //! Minimum quiet zone of a symbology, modules each side.
    static int quietZoneModules(const QString& symbology);
};

} // namespace VxMark
