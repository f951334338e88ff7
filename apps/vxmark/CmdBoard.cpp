// vxmark board: configuration, state and statistics of the board.
#include "BoardReport.h"
#include "Commands.h"

#include <QTextStream>

int cmdBoard(const QStringList& arguments)
{
    using namespace VxMark;
    if (!arguments.isEmpty()) {
        QTextStream(stderr) << "vxmark board: unexpected argument '" << arguments.first() << "'\n"
                            << "Usage: vxmark [options] board\n";
        return ExitUsage;
    }
    QTextStream(stdout) << BoardReport::configuration() << BoardReport::state() << BoardReport::statistics();
    return ExitOk;
}
