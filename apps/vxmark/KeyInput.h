#pragma once
// Keys typed on stdin turned into the simulated board's inputs while a run
// is on: t or Enter a trigger pulse, s the start key, x the stop key, f the
// forbid-marking input on and off. On a terminal the keys act at once (no
// Enter, no echo); the terminal's mode is put back by the destructor.
// Main thread only (a socket notifier on fd 0).
#include <QObject>
#include <QString>

#include <termios.h>

class QSocketNotifier;

namespace VxMark {

class KeyInput : public QObject
{
    Q_OBJECT

public:
    explicit KeyInput(QObject* parent = nullptr);
    ~KeyInput() override;

    //! Starts reading stdin; raw: switch the terminal to single keys.
    void start(bool raw);
    //! One line naming the keys.
    static QString help();

private:
    void onReadable();
    void apply(char key);

    QSocketNotifier* m_notifier = nullptr; //!< Qt child
    bool m_forbid = false;                 //!< the forbid input as last set here
    bool m_restore = false;                //!< m_saved holds the terminal mode to put back
    struct termios m_saved = {};
};

} // namespace VxMark
