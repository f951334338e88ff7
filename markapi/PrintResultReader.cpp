/*
 * Follows a run through three listener interfaces and passes status changes and finished marks to
 * the caller. A status sets whether counts matter, a count arms the next result, and that result
 * makes one finish call. The caller thus hears of a mark only after status, count and result have
 * come in this order.
 */
#include "PrintResultReader.h"

#include "ApiCallbacks.h"

#include "app/Application.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "laser/PrintResultData.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <QTimer>

namespace Quorvel {

namespace {

QSharedPointer<Doc::DocObject> activeDocObject()
{
    if (!App::Application::isInitialised())
        return {};
    Doc::Document* document = App::Application::instance().activateDocument();
    if (!document || !document->storage())
        return {};
    return document->storage()->queryDocObjectDirect();
}

} // namespace

PrintResultReader::PrintResultReader(ApiCallbacks* callbacks, Print::PrintRunPort* port)
    : m_callbacks(callbacks),
      m_port(port)
{
    marking = false;
    m_stopAfterMark.setSingleShot(true);
    m_stopAfterMark.setInterval(10);
    QObject::connect(&m_stopAfterMark, &QTimer::timeout, [] {
        if (Print::PrintTerminal* terminal = Print::PrintTerminal::instance())
            QMetaObject::invokeMethod(terminal, "slotOnStopPrint");
    });
    if (Print::PrintResultManager* results = Print::PrintResultManager::instance()) {
        results->addPrintCounterListener(this);
        results->addPrintResultListener(this);
    }
    if (m_port)
        m_port->addPrintStatusListener(this);
}

void PrintResultReader::updatePrintStatusListener(Print::PrintStatus::Status status)
{
    // The state is brought up to date before the callback below, so code called from there finds
    // the new status here.
    marking = (status == Print::PrintStatus::Printing);
    m_stopAfterMark.stop();
    if (!marking)
        m_markCounted = false;
    m_callbacks->callStatus(status);
}

void PrintResultReader::updatePrintCounterListener(int count)
{
    if (count <= 0 || !marking)
        return;
    const QSharedPointer<Doc::DocObject> docObject = activeDocObject();
    if (!docObject)
        return;
    // The argument only shows that marks were made; the total comes from the document. A running
    // stop timer is not restarted, so closely spaced counts cannot put the stop off.
    finishedCount = docObject->printCountData().finishedCount();
    m_markCounted = true;
    // Start mode 0 marks on arrival: the run ends with its mark.
    if (docObject->printModeData().staticParams().mode() == 0 && !m_stopAfterMark.isActive())
        m_stopAfterMark.start();
}

void PrintResultReader::updatePrintResultListener(const Laser::PrintResultData& result)
{
    if (!marking || !m_markCounted)
        return;
    // Disarming makes one callback per counted result: a second result without a new count is
    // dropped. The print time is divided by 1000, so 1500 is passed on as 1.5.
    m_markCounted = false;
    m_callbacks->callFinish(finishedCount, result.printTime() / 1000.0);
}

PrintResultReader::~PrintResultReader()
{
    if (Print::PrintResultManager* results = Print::PrintResultManager::instance()) {
        results->removePrintCounterListener(this);
        results->removePrintResultListener(this);
    }
    if (m_port)
        m_port->removePrintStatusListener(this);
}

} // namespace Quorvel
