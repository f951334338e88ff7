#pragma once
// The thread behind the plain C interface: where its calls run, what the
// calling thread is told about the last failure, and the C callbacks.
#include "vxmark_c.h"

#include <QString>

#include <functional>
#include <string>

namespace Quorvel {

//! What a C call did: its code and, on failure, the message naming what failed.
struct CResult {
    int code = VXM_OK;
    QString message;
};

//! One per process, never destroyed. The calling thread is any thread; the
//! Qt thread is the library's own (no QCoreApplication in the process) or
//! the application's.
class CApiHost {
public:
    static CApiHost& instance();

    //! Finds or starts the Qt thread, then runs init there.
    int init(const std::function<CResult()>& initOperation);
    //! Runs shutdown there, then ends the library's own thread.
    int shutdown(const std::function<CResult()>& shutdownOperation);
    //! Runs operation on the Qt thread and waits for it (directly when
    //! called there); refused before init and after shutdown.
    int call(const char* function, const std::function<CResult()>& operation);
    //! Waits until running() is false, running the event loop when the
    //! calling thread is the Qt thread.
    int wait(int timeoutMs, const std::function<bool()>& running);

    //! Stores the answer for vxm_last_error of the calling thread; returns code.
    static int answer(int code, const QString& message = QString());
    static const char* lastError();

    void setStatusCallback(vxm_status_callback callback, void* user);
    void setFinishCallback(vxm_finish_callback callback, void* user);
    //! Called on the Qt thread.
    void callStatus(int status);
    void callFinish(int mark, const QByteArray& contents, int result);
    //! A C callback is running on the calling thread.
    static bool inCallback();

    //! The calling thread does the work itself.
    bool onQtThread() const;

private:
    CApiHost() = default;
    bool startOwnThread();

    struct State;
    State* state();
};

//! True when text (NUL-terminated) is valid UTF-8: no overlong forms, no
//! surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(const char* text);

//! Copies bytes and a NUL into buf; VXM_ERR_BUFFER_TOO_SMALL when it does not fit.
int copyOut(const QByteArray& bytes, char* buf, size_t capacity, size_t* needed);

} // namespace Quorvel
