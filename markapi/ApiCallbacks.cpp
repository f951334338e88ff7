/*
 * Passes each status or finish event to the caller's function first and then to the hook, with
 * depth raised meanwhile; when muted or without a receiver it does nothing.
 */
#include "ApiCallbacks.h"

namespace Quorvel {

namespace {

//! Counts a running callback for the time of one call.
struct DepthScope {
    explicit DepthScope(int& d) : depth(d) { ++depth; }
    // Lowers the count on every way out, an exception included.
    ~DepthScope() { --depth; }
    int& depth;
};

} // namespace

void ApiCallbacks::callStatus(int value)
{
    if (muted || (!status && !statusHook))
        return;
    DepthScope scope(depth);
    if (status)
        status(value);
    if (statusHook)
        statusHook(value);
}

void ApiCallbacks::callFinish(int finishedCount, double printTime)
{
    if (muted || (!finish && !finishHook))
        return;
    DepthScope scope(depth);
    if (finish)
        finish(finishedCount, printTime);
    if (finishHook)
        finishHook(finishedCount, printTime);
}

} // namespace Quorvel
