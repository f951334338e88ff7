#include "core/fill/RingGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Fill {

namespace RingGeometry {

namespace {

// Centre pieces narrower than this share of the spacing, or smaller than
// its square, are rounding noise of the offsets.
constexpr double kCentreMargin = 0.02;
constexpr double kCentreMinArea = 0.0025;

// A copy of the closed paths within tolerance of them (Douglas-Peucker on
// each path, split at its first and its farthest point), so the error does
// not add up as it does when points are dropped one after the other.
ClipperLib::Paths coarsePaths(const ClipperLib::Paths& paths, double tolerance)
{
    ClipperLib::Paths out;
    out.reserve(paths.size());
    for (const ClipperLib::Path& path : paths) {
        const size_t n = path.size();
        if (n < 8) {
            out.push_back(path);
            continue;
        }
        std::vector<bool> keep(n + 1, false);
        auto at = [&](size_t i) { return path[i % n]; };
        size_t far = 0;
        double farDist = -1.0;
        for (size_t i = 1; i < n; ++i) {
            const double dx = double(path[i].X - path[0].X), dy = double(path[i].Y - path[0].Y);
            if (dx * dx + dy * dy > farDist) {
                farDist = dx * dx + dy * dy;
                far = i;
            }
        }
        keep[0] = keep[far] = keep[n] = true;
        std::vector<std::pair<size_t, size_t>> stack = {{0, far}, {far, n}};
        while (!stack.empty()) {
            const auto [a, b] = stack.back();
            stack.pop_back();
            const double ax = double(at(a).X), ay = double(at(a).Y);
            const double dx = double(at(b).X) - ax, dy = double(at(b).Y) - ay;
            const double length = std::sqrt(dx * dx + dy * dy);
            size_t worst = a;
            double worstDist = tolerance;
            for (size_t i = a + 1; i < b; ++i) {
                const double px = double(at(i).X) - ax, py = double(at(i).Y) - ay;
                const double d = length > 0.0 ? std::fabs(dx * py - dy * px) / length : std::sqrt(px * px + py * py);
                if (d > worstDist) {
                    worstDist = d;
                    worst = i;
                }
            }
            if (worst != a) {
                keep[worst] = true;
                stack.emplace_back(a, worst);
                stack.emplace_back(worst, b);
            }
        }
        ClipperLib::Path kept;
        for (size_t i = 0; i < n; ++i)
            if (keep[i])
                kept.push_back(path[i]);
        out.push_back(std::move(kept));
    }
    return out;
}

// The shape moved outward by distance (Clipper units), corners kept sharp.
ClipperLib::Paths grownPaths(const ClipperLib::Paths& paths, double distance)
{
    ClipperLib::ClipperOffset grow(1000.0);
    grow.AddPaths(paths, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    grow.Execute(out, distance);
    return out;
}

// How far the half ring and the step of ring k go in: the first step starts
// at the edge offset, its half step lies a quarter spacing inside it.
double halfDepth(const Lengths& lengths, int k)
{
    return k == 0 ? (lengths.edgeOffset + 0.25 * lengths.spacing) * lengths.scale : 0.5 * lengths.spacingUnits;
}

double stepUnits(const Lengths& lengths, int k)
{
    return k == 0 ? 0.5 * lengths.spacingUnits : lengths.spacingUnits;
}

}  // namespace

double stepDepth(const Lengths& lengths, int k)
{
    const double depth = k == 0 ? lengths.edgeOffset + 0.5 * lengths.spacing : lengths.spacing;
    return depth * lengths.scale;
}

ClipperLib::Paths insetPaths(const ClipperLib::Paths& paths, double depth, double arcTolerance)
{
    ClipperLib::ClipperOffset offset(2.0, arcTolerance);
    offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    offset.Execute(out, -depth);
    ClipperLib::CleanPolygons(out, 1.415);
    return out;
}

// Coarse copies (within a small share of the spacing) are enough for the
// centre pieces and far cheaper than rings with thousands of round-join
// points.
ClipperLib::Paths coarseCopy(const ClipperLib::Paths& ring, const Lengths& lengths)
{
    return coarsePaths(ring, 0.25 * kCentreMargin * lengths.spacingUnits);
}

ClipperLib::Paths halfRing(const ClipperLib::Paths& coarse, const Lengths& lengths, int k)
{
    return insetPaths(coarse, halfDepth(lengths, k), lengths.arcTolerance);
}

// Moving the next ring back out with mitred joins gives the half ring again
// wherever the shape goes on, so what the half ring keeps beyond it has no
// further ring.
ClipperLib::Paths coveredBy(const ClipperLib::Paths& coarseNext, const Lengths& lengths, int k)
{
    return grownPaths(coarseNext, 0.5 * stepUnits(lengths, k) + kCentreMargin * lengths.spacingUnits);
}

ClipperLib::Paths centreRest(const ClipperLib::Paths& half, const ClipperLib::Paths& covered,
                             const Lengths& lengths)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(half, ClipperLib::ptSubject, true);
    clipper.AddPaths(covered, ClipperLib::ptClip, true);
    ClipperLib::Paths rest;
    clipper.Execute(ClipperLib::ctDifference, rest, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    const double minArea = kCentreMinArea * lengths.spacingUnits * lengths.spacingUnits;
    rest.erase(std::remove_if(rest.begin(), rest.end(),
                              [&](const ClipperLib::Path& p) { return std::fabs(ClipperLib::Area(p)) < minArea; }),
               rest.end());
    return rest;
}

}  // namespace RingGeometry

}  // namespace Fill
