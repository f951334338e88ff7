#pragma once

namespace Print {

//! Status of the extension axis. The print module only ever holds Idle.
struct ExtendAxisStatus {
    enum Status : int {
        Idle = 0,
    };
};

} // namespace Print
