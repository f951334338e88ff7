#pragma once
// The grade of one scan line across a 1-D code (internal to the grader).
#include "CodeGrader.h"

#include <QVector>

namespace VxMark {

//! The parameters of one scan reflectance profile p (0..100 per sample).
QVector<GradeParameter> gradeProfile(const QVector<double>& p, const GradedCode& code);

} // namespace VxMark
