/*
 * Resolves the default port to the PrintTerminal instance, null without one.
 */
#include "print/terminal/PrintRunPort.h"

#include "print/terminal/PrintTerminal.h"

namespace Print {

PrintRunPort* PrintRunPort::installed()
{
    return PrintTerminal::instance();
}

} // namespace Print
