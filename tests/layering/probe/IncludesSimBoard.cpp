// Read, never compiled: the include check must find this include of the
// simulated board.
#include "laser/sim/SimBoard.h"
