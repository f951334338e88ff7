#pragma once
// Names of the graded parameters and the grade scales shared by the 2-D and
// the 1-D grading (internal to the grader).
#include <QString>

namespace VxMark {
namespace GradeScale {

inline constexpr double kApertureModules = 0.8; // diameter of the measuring aperture
inline constexpr int kScanLines = 10;
inline constexpr int kSamplesPerModule = 10;    // along a 1-D scan line

inline const QString kSymbolContrast = QStringLiteral("symbol contrast");
inline const QString kModulation = QStringLiteral("modulation");
inline const QString kFixedPattern = QStringLiteral("fixed pattern damage");
inline const QString kAxial = QStringLiteral("axial non-uniformity");
inline const QString kGrid = QStringLiteral("grid non-uniformity");
inline const QString kUnusedEc = QStringLiteral("unused error correction");
inline const QString kDecode = QStringLiteral("decode");
inline const QString kMinReflectance = QStringLiteral("minimum reflectance");
inline const QString kEdgeContrast = QStringLiteral("minimum edge contrast");
inline const QString kDefects = QStringLiteral("defects");
inline const QString kDecodability = QStringLiteral("decodability");

// Grade of a value against the lower limits of A, B, C and D (higher is better).
inline double atLeast(double value, double a, double b, double c, double d)
{
    return value >= a ? 4 : value >= b ? 3 : value >= c ? 2 : value >= d ? 1 : 0;
}

// Grade of a value against the upper limits of A, B, C and D (lower is better).
inline double atMost(double value, double a, double b, double c, double d)
{
    return value <= a ? 4 : value <= b ? 3 : value <= c ? 2 : value <= d ? 1 : 0;
}


inline double contrastGrade(double sc) { return atLeast(sc, 70, 55, 40, 20); }

} // namespace GradeScale
} // namespace VxMark
