#pragma once

// Internal to the document library: the variable segments of a text or a
// barcode ("segments" of the .vxdoc format).

#include "doc/DocumentReadSupport.h"

namespace Doc {

class VariableText;

namespace ReadSupport {

// The entity's "segments" into out; false with ctx.error set.
bool readSegments(JsonPlace& place, ReadContext& ctx, VariableText& out);

} // namespace ReadSupport
} // namespace Doc
