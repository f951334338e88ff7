/*
 * Builds the text blocks that describe the laser board: its configuration, its live state and its
 * counters. Each function fills a local string through a text stream and returns it, so the caller
 * chooses where it goes, and each block ends with a newline so blocks can be joined. Configuration
 * comes from the shared LaserConfig instance. State and statistics instead ask CmdExecuteWin for
 * the current board and cast it to the simulated one to reach its fuller figures. Nothing is kept
 * between calls.
 */
#include "BoardReport.h"

#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "laser/sim/SimBoard.h"

#include <QFileInfo>
#include <QTextStream>

namespace VxMark {

namespace {

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

} // namespace

QString BoardReport::configuration()
{
    Laser::LaserConfig* config = Laser::LaserConfig::instance();
    QString text;
    // A stream on a string appends to it directly, so text is complete at the return without a
    // flush.
    QTextStream ts(&text);
    const QString path = config->filePath();
    ts << "configuration: " << path << (QFileInfo::exists(path) ? "" : " (absent: defaults)") << "\n";
    ts << "  backend: " << config->backend() << "\n";
    ts << "  time factor: " << config->timeFactor() << "\n";
    ts << "  field size: " << config->laserCalibParams().region() << " mm\n";
    ts << "  red light speed: " << config->infraredCalibParams().speed() << " mm/s\n";
    ts << "  laser status check: " << onOff(config->enableLaserStatus()) << "\n";
    const Laser::IOConfigParams io = config->ioConfigParams();
    ts << "  laser-ready output: ";
    // Only a port above 0 counts as configured; for 0 or less the mask and the startup flag are
    // left out.
    if (io.laserReady().port() > 0)
        ts << "port " << io.laserReady().port() << ", ignore mask " << io.laserReadyIgnore()
           << (io.keepReadyStartupPrint() ? ", kept on while printing" : "") << "\n";
    else
        ts << "not configured\n";
    return text;
}

QString BoardReport::state()
{
    Laser::Board* board = Laser::CmdExecuteWin::board();
    QString text;
    QTextStream ts(&text);
    ts << "state: backend " << (board ? board->name() : QStringLiteral("none")) << "\n";
    // The cast gives null both for another backend and for no board at all, so the branch below
    // tests board again before it calls anything on it.
    auto* sim = dynamic_cast<Laser::Sim::SimBoard*>(board);
    if (!sim) {
        if (board)
            ts << "  laser status: " << board->queryLaserStatus() << "\n"
               << "  fifo empty: " << (board->printFifoEmpty() ? "yes" : "no") << "\n";
        return text;
    }
    // One snapshot feeds all the lines below, so they are not fetched one by one from a board that
    // may be marking.
    const Laser::Sim::SimBoardState s = sim->state();
    ts << "  marking: " << onOff(s.marking) << (s.standalone ? " (standalone)" : "") << "\n";
    ts << "  print mode: " << s.printMode << ", start mode: " << s.startMode
       << ", interval: " << s.intervalMs << " ms, start delay: " << s.startDelayMs << " ms\n";
    // A total of 0 means no limit: count 3 with total 0 prints "print count: 3, total: 0
    // (unlimited)".
    ts << "  print count: " << s.printCount << ", total: " << s.printTotal
       << (s.printTotal == 0 ? " (unlimited)" : "") << ", this run: " << s.runCount << "\n";
    ts << "  pieces held: " << s.piecesHeld << " of 2" << (s.executing ? ", marking one" : "")
       << ", serial: " << s.serial.index() << "\n";
    ts << "  key status: " << s.keyStatus << ", laser status: " << s.laserStatus
       << ", laser ready: " << onOff(s.laserReady) << ", red light: " << onOff(s.redLight) << "\n";
    ts << "  galvo: " << s.galvo.x() << ", " << s.galvo.y() << " dots, outputs: " << s.outputs << "\n";
    ts << "  time factor: " << s.timeFactor << ", field size: " << s.fieldSizeMm << " mm\n";
    return text;
}

QString BoardReport::statistics()
{
    auto* sim = dynamic_cast<Laser::Sim::SimBoard*>(Laser::CmdExecuteWin::board());
    // Also taken when there is no board, since casting null gives null.
    if (!sim)
        return QStringLiteral("statistics: only the simulated board keeps statistics\n");
    const Laser::Sim::SimBoardStatistics s = sim->statistics();
    QString text;
    QTextStream ts(&text);
    ts << "statistics:\n";
    ts << "  documents: " << s.documents << "\n";
    ts << "  pieces accepted: " << s.piecesAccepted << ", refused: " << s.piecesRefused
       << ", format errors: " << s.formatErrors << "\n";
    ts << "  records: " << s.records << ", result records: " << s.resultRecords
       << ", document requests: " << s.documentRequests << "\n";
    ts << "  marking time (model): " << s.modelTimeMs << " ms, starved while marking: " << s.starvedMs << " ms\n";
    return text;
}

} // namespace VxMark
