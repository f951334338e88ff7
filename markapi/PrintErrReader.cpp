/*
 * Remembers the controller's latest error until clear(), which a start calls beforehand.
 * errReceived lets the start stop waiting as soon as a report has arrived.
 */
#include "PrintErrReader.h"

#include "print/terminal/PrintRunPort.h"

namespace Quorvel {

PrintErrReader::PrintErrReader(Print::PrintRunPort* port)
    : m_port(port)
{
    if (m_port)
        m_port->addPrintErrListener(this);
}

void PrintErrReader::updatePrintErrListener(Print::PrintErr::Err err, const QString& text)
{
    errCode = err;
    message = text;
    errReceived = true;
}

void PrintErrReader::clear()
{
    errCode = 0;
    errReceived = false;
    message.clear();
}

PrintErrReader::~PrintErrReader()
{
    if (m_port)
        m_port->removePrintErrListener(this);
}

} // namespace Quorvel
