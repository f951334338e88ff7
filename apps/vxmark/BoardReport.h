#pragma once
// Text blocks about the board shared by several commands.
#include <QString>

namespace VxMark {

class BoardReport
{
public:
    //! Backend, time factor, field size and where they come from.
    static QString configuration();
    //! The current backend's state (the simulated board reports all of it).
    static QString state();
    //! The simulated board's statistics, or a note for other backends.
    static QString statistics();
};

} // namespace VxMark
