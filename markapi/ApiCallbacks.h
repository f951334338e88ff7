#pragma once
#include "Quorvel/Quorvel.h"

#include <functional>

namespace Quorvel {

//! The two callbacks of the caller, the hooks of the C interface, and the guard that keeps them quiet while
//! the library tears down. Main thread only.
struct ApiCallbacks {
    vx_mark_status_func status = nullptr;
    vx_mark_finish_func finish = nullptr;
    //! The plain C interface listens beside the caller's two (empty: none).
    std::function<void(int status)> statusHook;
    std::function<void(int finishedCount, double printTime)> finishHook;
    bool muted = false; //!< set for the whole of vx_destruct
    int depth = 0;      //!< callbacks running now (a vx_destruct inside one is refused)

    void callStatus(int value);
    void callFinish(int finishedCount, double printTime);
};

} // namespace Quorvel
