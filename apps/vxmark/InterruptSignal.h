#pragma once
// Ctrl+C (SIGINT) and SIGTERM turned into a flag that the event loop polls,
// so that a run stops cleanly (board off, document saved) instead of dying.
// The handler only sets an atomic flag; everything else runs in the main thread.
#include <QObject>
#include <QTimer>

namespace VxMark {

class InterruptSignal : public QObject
{
    Q_OBJECT

public:
    //! Installs the handlers and polls the flag every 50 ms while it lives.
    explicit InterruptSignal(QObject* parent = nullptr);
    //! Puts the previous handlers back.
    ~InterruptSignal() override;

    bool isRaised() const;

signals:
    //! Once, in the main thread, at the first signal.
    void raised();

private:
    void poll();

    QTimer m_poll;
    bool m_reported = false;
};

} // namespace VxMark
