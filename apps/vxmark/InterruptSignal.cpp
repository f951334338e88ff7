/*
 * Turns SIGINT and SIGTERM into one raised() signal: the handler sets a flag, and a 50 ms timer
 * passes it on from the event loop. The flag and the saved handlers are shared by the whole file,
 * so only one object should live at a time.
 */
#include "InterruptSignal.h"

#include <atomic>
#include <csignal>

namespace VxMark {

namespace {

std::atomic<bool> s_raised{false}; // set by the signal handler, read by the main thread
struct sigaction s_previousInt;
struct sigaction s_previousTerm;

extern "C" void onInterrupt(int)
{
    s_raised.store(true);
}

} // namespace

InterruptSignal::InterruptSignal(QObject* parent)
    : QObject(parent)
{
    // Cleared before the handlers go in, so that a signal arriving right after them is not lost.
    s_raised.store(false);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &s_previousInt);
    sigaction(SIGTERM, &action, &s_previousTerm);
    connect(&m_poll, &QTimer::timeout, this, &InterruptSignal::poll);
    m_poll.start(50);
}

InterruptSignal::~InterruptSignal()
{
    sigaction(SIGINT, &s_previousInt, nullptr);
    sigaction(SIGTERM, &s_previousTerm, nullptr);
}

bool InterruptSignal::isRaised() const
{
    return s_raised.load();
}

void InterruptSignal::poll()
{
    if (!m_reported && s_raised.load()) {
        m_reported = true;
        emit raised();
    }
}

} // namespace VxMark
