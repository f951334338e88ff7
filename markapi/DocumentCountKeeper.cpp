/*
 * Adds the marks reported during a run to the active document's stored finished count. The object
 * listens to the result manager from construction to destruction and only asks the port for the
 * run status. An increment is dropped when no run is printing or no document can take it.
 */
#include "DocumentCountKeeper.h"

#include "app/Application.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintRunPort.h"

#include <limits>

namespace Quorvel {

DocumentCountKeeper::DocumentCountKeeper(Print::PrintRunPort* port)
    : m_port(port)
{
    if (Print::PrintResultManager* results = Print::PrintResultManager::instance())
        results->addPrintCounterListener(this);
}

DocumentCountKeeper::~DocumentCountKeeper()
{
    if (Print::PrintResultManager* results = Print::PrintResultManager::instance())
        results->removePrintCounterListener(this);
}

void DocumentCountKeeper::updatePrintCounterListener(int count)
{
    if (count <= 0 || !m_port || m_port->printStatus() != Print::PrintStatus::Printing
        || !App::Application::isInitialised())
        return;
    Doc::Document* document = App::Application::instance().activateDocument();
    QSharedPointer<Doc::DocObject> docObject = document ? document->storage()->queryDocObjectDirect() : nullptr;
    if (!docObject)
        return;
    Laser::PrintCountParams params = docObject->printCountData();
    // The sum stops at the largest int instead of overflowing: with 3 left to the limit and a
    // count of 5, room is 3 and 3 is added.
    const int room = std::numeric_limits<int>::max() - params.finishedCount();
    params.setFinishedCount(params.finishedCount() + (count < room ? count : room));
    docObject->setPrintCountData(params);
}

} // namespace Quorvel
