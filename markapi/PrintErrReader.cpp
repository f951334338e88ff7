#include "PrintErrReader.h"

#include "print/terminal/PrintRunPort.h"

namespace Quorvel {

PrintErrReader::PrintErrReader(Print::PrintRunPort* port)
    : m_port(port)
{
    if (m_port)
        m_port->addPrintErrListener(this);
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
    if (m_port)
        m_port->removePrintErrListener(this);
}

} // namespace Quorvel
