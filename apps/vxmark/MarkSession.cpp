#include "MarkSession.h"

#include "InterruptSignal.h"
#include "MarkProgress.h"
#include "PrintStack.h"

#include "laser/sim/SimBoard.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>

namespace VxMark {

namespace {

// The controller reports a refusal 20 ms after it happened; this is how long
// a failed start or a stop from inside waits for that report, ms.
const int kErrorReportWaitMs = 200;
// Redraw period of the terminal progress line, ms.
const int kRefreshMs = 200;
// How long the final stop may take (it retries while a mark update holds the lock), ms.
const int kStopWaitMs = 3000;

} // namespace

MarkSession::MarkSession(int count, MarkProgress* progress, InterruptSignal* interrupt)
    : m_count(count)
    , m_progress(progress)
    , m_interrupt(interrupt)
{
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    terminal->addPrintErrListener(this);
    terminal->addPrintContentListener(this);
    terminal->addPrintStatusListener(this);
    // After the controller's own counter listener, so that a mark's update is
    // done when it is counted here.
    Print::PrintResultManager::instance()->addPrintCounterListener(this);

    connect(&m_trigger, &QTimer::timeout, this, [] {
        if (Laser::Sim::SimBoard* board = PrintStack::simBoard())
            board->trigger();
    });
    connect(&m_refresh, &QTimer::timeout, this, [this] { m_progress->refresh(); });
    m_grace.setSingleShot(true);
    connect(&m_grace, &QTimer::timeout, this, [this] { end(m_error != Print::PrintErr::NoErr ? Refused : Stopped); });
    if (m_interrupt)
        connect(m_interrupt, &InterruptSignal::raised, this, [this] { end(Interrupted); });
    // The final stop retries while a mark update holds the lock.
    connect(&m_stopPoll, &QTimer::timeout, this, [this] {
        const bool printing = Print::PrintTerminal::instance()->run().isPrinting();
        if (printing && m_stopClock.elapsed() <= kStopWaitMs)
            return;
        m_stopFailed = printing;
        complete();
    });
}

MarkSession::~MarkSession()
{
    Print::PrintResultManager::instance()->removePrintCounterListener(this);
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    terminal->removePrintStatusListener(this);
    terminal->removePrintContentListener(this);
    terminal->removePrintErrListener(this);
}

MarkSession::Outcome MarkSession::run()
{
    QEventLoop loop;
    m_loop = &loop;
    begin();
    if (!m_finished)
        loop.exec();
    m_loop = nullptr;
    return m_outcome;
}

bool MarkSession::begin()
{
    Print::PrintRun& run = Print::PrintTerminal::instance()->run();
    m_progress->start();
    if (!run.start()) {
        // The reason arrives at updatePrintErrListener shortly; a start that
        // fails without a code (busy, laser alarm) ends after the wait.
        m_startRefused = true;
        m_grace.start(kErrorReportWaitMs);
        return false;
    }
    m_started = true;
    if (m_triggerEveryMs > 0)
        m_trigger.start(m_triggerEveryMs);
    m_refresh.start(kRefreshMs);
    return true;
}

void MarkSession::stop(Outcome outcome)
{
    end(outcome);
}

void MarkSession::end(Outcome outcome)
{
    if (m_ended)
        return;
    m_ended = true;
    m_outcome = m_startRefused ? Refused : outcome;
    m_trigger.stop();
    m_refresh.stop();
    m_grace.stop();
    // Not from inside the report that ended the run: the controller may
    // still hold the lock of the mark update that called us.
    QTimer::singleShot(0, this, &MarkSession::stopPrint);
}

void MarkSession::stopPrint()
{
    Print::PrintRun& run = Print::PrintTerminal::instance()->run();
    if (!run.isPrinting()) {
        complete();
        return;
    }
    run.stop();
    m_stopClock.start();
    m_stopPoll.start(5);
}

void MarkSession::complete()
{
    m_stopPoll.stop();
    m_progress->finish();
    m_finished = true;
    emit finished(m_outcome);
    if (m_loop)
        m_loop->quit();
}

void MarkSession::updatePrintErrListener(Print::PrintErr::Err err, const QString& text)
{
    if (m_ended || err == Print::PrintErr::NoErr)
        return;
    if (m_error == Print::PrintErr::NoErr) {
        m_error = err;
        m_errorText = text;
    }
    end(Refused);
}

void MarkSession::updatePrintCounterListener(int count)
{
    // The controller tells the contents of a mark when it takes the mark's
    // report (before it advances the variable data); a report it ignored (the
    // run already stopped) has no contents and is not a mark of this run
    // either, so that the count here matches the serials saved.
    if (!m_haveContents || count < 1)
        return;
    m_haveContents = false;
    m_done += count;
    m_progress->markDone(m_done, m_lastContents);
    emit marked(m_done, m_lastContents);
    m_lastContents.clear();
    if (m_markCheck && !m_ended) {
        // Reports that count several marks carry the contents of the last.
        for (int mark = m_done - count + 1; mark <= m_done; ++mark) {
            if (!m_markCheck(mark, mark == m_done ? m_lastContentList : QList<QPair<int, QVariant>>())) {
                end(Rejected);
                return;
            }
        }
    }
    if (m_count > 0 && m_done >= m_count)
        end(Finished);
}

void MarkSession::updatePrintContentListener(const QList<QPair<int, QVariant>>& contents)
{
    QStringList texts;
    for (const QPair<int, QVariant>& content : contents) {
        const QString text = content.second.toString();
        if (!text.isEmpty())
            texts << text;
    }
    m_lastContents = texts.join(QStringLiteral(" | "));
    m_lastContentList = contents;
    m_haveContents = true;
}

void MarkSession::updatePrintStatusListener(Print::PrintStatus::Status status)
{
    if (status == Print::PrintStatus::Printing) {
        m_printing = true;
    } else if (status == Print::PrintStatus::Idle && m_printing && !m_ended && !m_grace.isActive()) {
        // Stopped from inside (stop key, forbid input, failed update): an
        // error report may follow.
        m_grace.start(kErrorReportWaitMs);
    }
}

} // namespace VxMark
