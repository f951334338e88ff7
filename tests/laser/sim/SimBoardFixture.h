#pragma once
// A simulated board on its own thread, instant (time factor 0), with a
// scripted host that records every result record and document request and
// answers requests with the pieces it was given.
#include "SimPieceBuilder.h"
#include "TestHome.h"
#include "laser/CmdRequestDocWin.h"
#include "laser/CmdRequestPrintResultWin.h"
#include "laser/PrintResultNotifier.h"
#include "laser/RequestDocumentListener.h"
#include "laser/sim/SimBoard.h"

#include <QList>
#include <mutex>
#include <memory>

namespace SimTest {

// Called from the board thread; m_mutex guards its lists. Readers get deep
// copies, so no list buffer is shared between the threads.
class ScriptedHost : public Laser::RequestDocumentListener, public Laser::PrintResultNotifier
{
public:
    void setBoard(Laser::Sim::SimBoard* board)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_board = board;
    }
    //! Pieces sent, one per request, in order.
    void feed(const QList<QByteArray>& pieces)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_feed += pieces;
    }
    //! Sends a piece with the host's own serial number, as a print start does.
    bool send(const QByteArray& piece)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_board && m_board->sendDocument(piece, &m_serial);
    }
    int serialIndex() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_serial.index();
    }
    QList<Laser::PrintResultData> results() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return QList<Laser::PrintResultData>(m_results.begin(), m_results.end());  // a deep copy
    }
    QList<int> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return QList<int>(m_requests.begin(), m_requests.end());  // a deep copy
    }
    int fed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fed;
    }

    void updateRequestDocumentListener(const Laser::DocumentSerialNumber& serial) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(serial.index());
        if (m_board && !m_feed.isEmpty() && m_board->sendDocument(m_feed.first(), &m_serial)) {
            m_feed.removeFirst();
            ++m_fed;
        }
    }
    void updatePrintResultNotifier(const Laser::PrintResultData& result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results.append(result);
    }

private:
    mutable std::mutex m_mutex;  // std::mutex: visible to ThreadSanitizer
    Laser::Sim::SimBoard* m_board = nullptr;
    QList<QByteArray> m_feed;
    Laser::DocumentSerialNumber m_serial;
    QList<Laser::PrintResultData> m_results;
    QList<int> m_requests;
    int m_fed = 0;
};

class SimBoardTest : public TestSupport::TestHomeTest
{
protected:
    void SetUp() override
    {
        TestSupport::TestHomeTest::SetUp();
        Laser::CmdRequestDocWin::init();
        Laser::CmdRequestPrintResultWin::init();
        Laser::CmdRequestDocWin::instance()->addRequestDocumentListener(&host);
        Laser::CmdRequestPrintResultWin::instance()->appendListener(&host);
        board = std::make_unique<Laser::Sim::SimBoard>();
        board->setTimeFactor(0.0);
        board->setRequestPeriodMs(2);
        host.setBoard(board.get());
    }

    void TearDown() override
    {
        host.setBoard(nullptr);
        board.reset();  // joins the board thread before the listeners go
        Laser::CmdRequestDocWin::instance()->removeRequestDocumentListener(&host);
        Laser::CmdRequestPrintResultWin::instance()->removeListener(&host);
        Laser::CmdRequestDocWin::destruct();
        Laser::CmdRequestPrintResultWin::destruct();
    }

    //! Print mode 0 with the given start mode and interval, and the print count.
    void configure(int startMode, int intervalMs = 0, int total = 0, int finished = 0)
    {
        Laser::StaticPrintParams s;
        s.setMode(startMode);
        s.setContinusIntervalTime(intervalMs);
        Laser::PrintModeParams mode;
        mode.setStaticParams(s);
        ASSERT_TRUE(board->setPrintMode(mode));
        Laser::PrintCountParams count;
        count.setTotal(total);
        count.setFinishedCount(finished);
        ASSERT_TRUE(board->setPrintCount(count));
    }

    ScriptedHost host;
    std::unique_ptr<Laser::Sim::SimBoard> board;
    Laser::DocumentSerialNumber serial;
};

} // namespace SimTest
