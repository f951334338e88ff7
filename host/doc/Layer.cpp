/*
 * Makes clone() the outside route to the protected copy constructor.
 */
#include "doc/Layer.h"

namespace Doc {

Layer::Layer() = default;
Layer::~Layer() = default;
Layer* Layer::clone() const { return new Layer(*this); }

} // namespace Doc
