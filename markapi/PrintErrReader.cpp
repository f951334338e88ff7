/*
 * Listens to the print terminal from construction to destruction and keeps only the latest error
 * code, with a flag that a refused start polls after clear() to see whether a report has come in.
 */
#include "PrintErrReader.h"

#include "print/terminal/PrintTerminal.h"

namespace Quorvel {

PrintErrReader::PrintErrReader()
{
    if (Print::PrintTerminal* terminal = Print::PrintTerminal::instance())
        terminal->addPrintErrListener(this);
}

void PrintErrReader::updatePrintErrListener(Print::PrintErr::Err err, const QString&)
{
    errCode = err;
    errReceived = true;
}

void PrintErrReader::clear()
{
    errCode = 0;
    errReceived = false;
}

PrintErrReader::~PrintErrReader()
{
    if (Print::PrintTerminal* terminal = Print::PrintTerminal::instance())
        terminal->removePrintErrListener(this);
}

} // namespace Quorvel
