// The 1-D grade of one scan reflectance profile: symbol contrast, minimum
// reflectance, edge contrast, modulation, defects, decodability, decode.
#include "LinearProfileGrade.h"
#include "CodeGradeScale.h"

#include <QBitArray>

#include <algorithm>
#include <cmath>

namespace VxMark {

using namespace GradeScale;

namespace {


struct Element
{
    bool dark = false;
    int begin = 0, end = 0; // samples [begin, end)
    double from = 0.0, to = 0.0; // edges, samples (interpolated)
};

// Depth of the deepest valley inside a light element (or the highest peak
// inside a dark one): the reflectance non-uniformity of the element.
double nonUniformity(const QVector<double>& p, const Element& e)
{
    const int n = e.end - e.begin;
    if (n < 3)
        return 0.0;
    QVector<double> left(n), right(n);
    for (int i = 0; i < n; ++i) {
        const double v = p.at(e.begin + i);
        left[i] = i == 0 ? v : (e.dark ? std::min(left[i - 1], v) : std::max(left[i - 1], v));
    }
    for (int i = n - 1; i >= 0; --i) {
        const double v = p.at(e.begin + i);
        right[i] = i == n - 1 ? v : (e.dark ? std::min(right[i + 1], v) : std::max(right[i + 1], v));
    }
    double ern = 0.0;
    for (int i = 1; i < n - 1; ++i) {
        const double v = p.at(e.begin + i);
        ern = std::max(ern, e.dark ? v - std::max(left[i], right[i]) : std::min(left[i], right[i]) - v);
    }
    return ern;
}

// Widths of the bars and spaces sent, modules, first bar to last.
QVector<int> idealElements(const QBitArray& row)
{
    QVector<int> widths;
    for (int i = 0; i < row.size(); ++i) {
        if (i == 0 || row.testBit(i) != row.testBit(i - 1))
            widths << 0;
        ++widths.last();
    }
    return widths;
}

// The grades of one scan reflectance profile, in the order of the parameters.
} // namespace

QVector<GradeParameter> gradeProfile(const QVector<double>& p, const GradedCode& code)
{
    const double rMax = *std::max_element(p.begin(), p.end());
    const double rMin = *std::min_element(p.begin(), p.end());
    const double sc = rMax - rMin;
    const double gt = (rMax + rMin) / 2.0;

    QVector<Element> elements;
    for (int i = 0; i < p.size(); ++i) {
        const bool dark = p.at(i) < gt;
        if (elements.isEmpty() || elements.last().dark != dark) {
            Element e;
            e.dark = dark;
            e.begin = i;
            // Where the profile crosses the threshold between the samples.
            e.from = i == 0 ? 0.0 : (i - 1) + (gt - p.at(i - 1)) / (p.at(i) - p.at(i - 1));
            if (!elements.isEmpty())
                elements.last().to = e.from;
            elements << e;
        }
        elements.last().end = i + 1;
    }
    elements.last().to = p.size();

    double ecMin = sc;
    for (int i = 0; i + 1 < elements.size(); ++i) {
        const Element& a = elements.at(i);
        const Element& b = elements.at(i + 1);
        const Element& light = a.dark ? b : a;
        const Element& dark = a.dark ? a : b;
        const double peak = *std::max_element(p.begin() + light.begin, p.begin() + light.end);
        const double valley = *std::min_element(p.begin() + dark.begin, p.begin() + dark.end);
        ecMin = std::min(ecMin, peak - valley);
    }
    if (elements.size() < 2)
        ecMin = 0.0;
    double ernMax = 0.0;
    for (const Element& e : qAsConst(elements))
        ernMax = std::max(ernMax, nonUniformity(p, e));
    const double mod = sc > 0.0 ? ecMin / sc : 0.0;
    const double defects = sc > 0.0 ? ernMax / sc : 1.0;

    // Decodability: the edge-to-similar-edge widths (a bar and the next
    // space) against those sent, in modules of the symbol's measured width.
    const QVector<int> ideal = idealElements(code.modules.first());
    double decodability = 0.0;
    bool decoded = false;
    const bool framed = elements.size() == ideal.size() + 2 && !elements.first().dark && !elements.last().dark;
    if (framed) {
        const double xSamples = (elements.at(elements.size() - 2).to - elements.at(1).from) / code.modules.first().size();
        double worst = 0.0;
        for (int i = 1; i + 1 < elements.size() - 1; ++i) {
            const double measured = (elements.at(i + 1).to - elements.at(i).from) / xSamples;
            worst = std::max(worst, std::fabs(measured - (ideal.at(i - 1) + ideal.at(i))));
        }
        decodability = std::max(0.0, 1.0 - 2.0 * worst);
        // The reference decode: every width rounds to the one sent, so each
        // character reads as sent.
        decoded = worst < 0.5;
    }

    return {
        {kSymbolContrast, sc, contrastGrade(sc)},
        {kMinReflectance, rMin, rMin <= 0.5 * rMax ? 4.0 : 0.0},
        {kEdgeContrast, ecMin, ecMin >= 15.0 ? 4.0 : 0.0},
        {kModulation, mod, atLeast(mod, 0.70, 0.60, 0.50, 0.40)},
        {kDefects, defects, atMost(defects, 0.15, 0.20, 0.25, 0.30)},
        {kDecodability, decodability, atLeast(decodability, 0.62, 0.50, 0.37, 0.25)},
        {kDecode, decoded ? 1.0 : 0.0, decoded ? 4.0 : 0.0},
    };
}

} // namespace VxMark
