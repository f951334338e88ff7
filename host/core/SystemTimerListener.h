#pragma once

namespace Core {

// Receives the system tick (about once a second) from the main thread.
class SystemTimerListener
{
public:
    virtual ~SystemTimerListener() = default;
    virtual void updateSystemTimerListener() = 0;
};

} // namespace Core
