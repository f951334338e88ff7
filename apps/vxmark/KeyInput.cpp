/*
 * Reads stdin through a socket notifier and passes each known key to the simulated board. start()
 * saves the terminal mode before changing it, and the destructor puts it back only if the change
 * succeeded.
 */
#include "KeyInput.h"

#include "PrintStack.h"

#include "laser/sim/SimBoard.h"

#include <QSocketNotifier>

#include <unistd.h>

namespace VxMark {

namespace {

// Key word bits of the board's inputs.
const int kStartKey = 1;
const int kStopKey = 2;

} // namespace

KeyInput::KeyInput(QObject* parent)
    : QObject(parent)
{
}

KeyInput::~KeyInput()
{
    if (m_restore)
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
}

void KeyInput::start(bool raw)
{
    if (m_notifier)
        return;
    // tcgetattr() fails when stdin is not a terminal, such as a pipe; the mode is then left alone
    // and input is still read.
    if (raw && tcgetattr(STDIN_FILENO, &m_saved) == 0) {
        struct termios keys = m_saved;
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO); // Ctrl+C still raises SIGINT
        // With these two settings a read returns as soon as one byte is there.
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        m_restore = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &KeyInput::onReadable);
}

QString KeyInput::help()
{
    return QStringLiteral("keys: t trigger, s start key, x stop key, f forbid input on/off, Ctrl+C stop");
}

void KeyInput::onReadable()
{
    char buffer[64];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // A stdin at its end stays readable, so the notifier would otherwise fire without pause.
        m_notifier->setEnabled(false); // end of input (or an error): no more keys
        return;
    }
    for (ssize_t i = 0; i < n; ++i)
        apply(buffer[i]);
}

void KeyInput::apply(char key)
{
    Laser::Sim::SimBoard* board = PrintStack::simBoard();
    // Checked before the switch, so that f does not flip m_forbid while there is no board to take
    // it.
    if (!board)
        return;
    switch (key) {
    case 't':
    case '\n':
        board->trigger();
        break;
    case 's':
        board->pressKey(kStartKey);
        break;
    case 'x':
        board->pressKey(kStopKey);
        break;
    case 'f':
        m_forbid = !m_forbid;
        board->setForbid(m_forbid);
        break;
    default:
        break;
    }
}

} // namespace VxMark
