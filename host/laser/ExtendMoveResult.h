#pragma once
// Results of extension-axis moves. Each object notifies its own listeners;
// a backend hands a result to every live object with post().
//
// Threads: any thread. A process-wide recursive mutex guards the set of live
// objects and their listener lists and is held while listeners are called,
// so destroying an object waits for a delivery in progress.

#include "laser/ExtendMoveResultData.h"
#include "laser/LaserExport.h"

#include <QList>
#include <QObject>

namespace Laser {

class ExtendMoveResultNotifier;

class VXLASER_EXPORT ExtendMoveResult : public QObject
{
    Q_OBJECT
public:
    explicit ExtendMoveResult(QObject* parent = nullptr);
    ~ExtendMoveResult() override;

    //! Ignores null and duplicates.
    void appendListener(ExtendMoveResultNotifier* listener);
    void removeListener(ExtendMoveResultNotifier* listener);

    //! Calls this object's listeners in registration order.
    void deliver(const ExtendMoveResultData& data);
    ExtendMoveResultData lastResult() const;

    //! For backends: delivers to every live object; the number of objects reached.
    static int post(const ExtendMoveResultData& data);

private:
    QList<ExtendMoveResultNotifier*> m_listeners; //!< not owned
    ExtendMoveResultData m_lastResult;
};

} // namespace Laser
