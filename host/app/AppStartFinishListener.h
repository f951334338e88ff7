#pragma once

namespace App {

// Told once the application has finished starting.
class AppStartFinishListener
{
public:
    virtual ~AppStartFinishListener() = default;
    virtual void updateAppStartFinishListener() = 0;
};

} // namespace App
