// vxmark board: configuration, state and statistics of the board.
#include "BoardReport.h"
#include "CommandLineValues.h"
#include "Commands.h"

#include <QTextStream>

int cmdBoard(const QStringList& arguments)
{
    using namespace VxMark;
    // Help is looked for first because the next check refuses any argument at all, --help
    // included.
    if (CommandLineValues::wantsHelp(arguments)) {
        QTextStream(stdout) << "Usage: vxmark [options] board\n\nShows the board configuration (board.json), the "
                               "backend's state and the simulated\nboard's statistics.\n\nOptions:\n"
                               "  -h, --help  Show this help.\n";
        return ExitOk;
    }
    if (!arguments.isEmpty()) {
        QTextStream(stderr) << "vxmark board: unexpected argument '" << arguments.first() << "'\n"
                            << "Usage: vxmark [options] board\n";
        return ExitUsage;
    }
    // The temporary stream flushes when it is destroyed at the end of this statement. Another
    // backend, or none, still ends in success, because the blocks then carry a note instead of
    // figures.
    QTextStream(stdout) << BoardReport::configuration() << BoardReport::state() << BoardReport::statistics();
    return ExitOk;
}
