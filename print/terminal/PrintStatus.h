#pragma once

namespace Print {

//! Status of the print controller; stored and passed as a 32-bit integer.
struct PrintStatus {
    enum Status : int {
        Idle = 0,            //!< nothing runs
        Printing = 1,        //!< a print run is active
        InfraredPreview = 2, //!< the red-light preview runs
    };
};

} // namespace Print
