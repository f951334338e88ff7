#pragma once

#include <polyclipping/clipper.hpp>

namespace Fill {

// The offsets of a contour-ring fill, in Clipper units. Pure functions of
// their arguments (Clipper keeps no shared state), so the steps of one fill
// may run on several threads at once.
namespace RingGeometry {

// Lengths of one ring fill: edgeOffset and spacing in polygon units (the
// inset of the outline before the first ring, the distance between rings),
// the others in Clipper units (scale of them per polygon unit).
struct Lengths {
    double edgeOffset;
    double spacing;
    double scale;
    double spacingUnits;  // spacing * scale
    double arcTolerance;  // of the round joins
};

// How far ring step k moves in: the first ring lies half a spacing inside
// the edge offset, every later one a spacing inside the one before.
double stepDepth(const Lengths& lengths, int k);

// The shape moved inward by depth; round joins whose chords stay within
// arcTolerance.
ClipperLib::Paths insetPaths(const ClipperLib::Paths& paths, double depth, double arcTolerance);

// Where ring step k leaves the shape behind (it vanishes between one ring
// and the next), the ring half a step in closes the band: without it the
// band between the last ring's opposite sides would be up to two spacings
// wide. Ring k is the shape for k = 0, else ring step k-1's result. The
// centre piece of step k is made in parts, each as soon as its input
// exists, so that they can run apart:
//   coarse k = coarseCopy(ring k),
//   half k   = halfRing(coarse k),
//   centre k = half k where it is empty or ring k+1 is, else
//              centreRest(half k, coveredBy(coarse k+1)).
ClipperLib::Paths coarseCopy(const ClipperLib::Paths& ring, const Lengths& lengths);
ClipperLib::Paths halfRing(const ClipperLib::Paths& coarse, const Lengths& lengths, int k);
ClipperLib::Paths coveredBy(const ClipperLib::Paths& coarseNext, const Lengths& lengths, int k);
ClipperLib::Paths centreRest(const ClipperLib::Paths& half, const ClipperLib::Paths& covered,
                             const Lengths& lengths);

}  // namespace RingGeometry

}  // namespace Fill
