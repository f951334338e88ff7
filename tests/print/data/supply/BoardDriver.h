#pragma once
// Plays the print controller's part between the simulated board and a data
// manager: sends the first piece, answers each document request from the
// manager and prepares the next copy after a finished mark, all under one
// mutex taken without waiting on the board's thread (as the controller's
// stop mutex is).
#include "print/data/PrintDataManager.h"

#include "laser/CmdExecuteWin.h"
#include "laser/CmdRequestDocWin.h"
#include "laser/RequestDocumentListener.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace SupplyTest {

class BoardDriver : public Laser::RequestDocumentListener {
public:
    explicit BoardDriver(Print::PrintDataManager* manager) : m_manager(manager)
    {
        Laser::CmdRequestDocWin::init();
        Laser::CmdRequestDocWin::instance()->addRequestDocumentListener(this);
    }
    ~BoardDriver() override
    {
        stop();
        Laser::CmdRequestDocWin::instance()->removeRequestDocumentListener(this);
        Laser::CmdRequestDocWin::destruct();
    }

    //! Sends the first piece, switches marking on and lets the queue fill.
    bool start()
    {
        {
            QMutexLocker guard(&m_mutex);
            m_serial = m_manager->documentSerialNumber();
            if (!Laser::CmdExecuteWin::executeSendDocument(m_manager->currentData(), m_serial))
                return false;
            if (!Laser::CmdExecuteWin::executeSwitchMark(1, false))
                return false;
            m_running = true;
        }
        m_manager->beginFeeding();
        return true;
    }
    //! The per-mark update of the controller.
    bool nextDocument()
    {
        QMutexLocker guard(&m_mutex);
        return m_manager->nextDocument();
    }
    //! Marking off and the supplier gone; no request is in progress afterwards.
    void stop()
    {
        if (!m_running.exchange(false))
            return;
        QMutexLocker guard(&m_mutex);
        Laser::CmdExecuteWin::executeSwitchMark(0, true);
        m_manager->clearSupplyer();
    }

    // Board thread.
    void updateRequestDocumentListener(const Laser::DocumentSerialNumber&) override
    {
        if (!m_running || !m_mutex.tryLock())
            return;
        if (m_manager->requestDocument(m_serial)) {
            const QByteArray data = m_manager->currentData();
            if (!data.isEmpty())
                Laser::CmdExecuteWin::executeSendDocument(data, m_serial);
        }
        m_mutex.unlock();
    }

private:
    Print::PrintDataManager* m_manager;   //!< not owned
    QMutex m_mutex;                       //!< guards m_serial and every manager call made here
    Laser::DocumentSerialNumber m_serial; //!< the controller's copy, advanced by each send
    std::atomic<bool> m_running{false};
};

} // namespace SupplyTest
