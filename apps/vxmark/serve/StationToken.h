#pragma once
// The station's secret: a random token in <home>/station.token, made at
// the first start with mode 0600 and read at every later one. A file that
// others may read is narrowed to 0600 with a warning. It is never logged.
#include <QString>

namespace Serve {

class StationToken
{
public:
    //! The token file of the home.
    static QString path();
    //! Reads the token, making the file first when there is none; false
    //! with the reason (naming the file) when it cannot be made or read.
    static bool load(QString* token, QString* error);
};

} // namespace Serve
