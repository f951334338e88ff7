#include "ApiCallbacks.h"

namespace Quorvel {

namespace {

//! Counts a running callback for the time of one call.
struct DepthScope {
    explicit DepthScope(int& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
    int& depth;
};

} // namespace

void ApiCallbacks::callStatus(int value)
{
    if (muted || !status)
        return;
    DepthScope scope(depth);
    status(value);
}

void ApiCallbacks::callFinish(int finishedCount, double printTime)
{
    if (muted || !finish)
        return;
    DepthScope scope(depth);
    finish(finishedCount, printTime);
}

} // namespace Quorvel
