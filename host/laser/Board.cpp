#include "laser/Board.h"

namespace Laser {

Board::~Board() = default;

} // namespace Laser
