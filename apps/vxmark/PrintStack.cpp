#include "PrintStack.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "laser/sim/SimBoard.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/LaserReadyControler.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace VxMark {

PrintStack::PrintStack()
{
    // The region check of the start sequence reads the field size from here.
    Core::Settings::instance()->setRunValue(Core::RunValue::lenRegion, Laser::LaserConfig::instance()->laserCalibParams().region());
    App::Application::init();
    Print::PrintResultManager::init();
    Print::PrintTerminal::init();
    Print::HistoryRecordManager::init(Print::PrintTerminal::instance());
    Print::LaserReadyControler::init(Print::PrintTerminal::instance());
    // The board follows the configured time factor, also when it was made
    // before an override.
    if (Laser::Sim::SimBoard* board = simBoard())
        board->setTimeFactor(Laser::LaserConfig::instance()->timeFactor());
}

PrintStack::~PrintStack()
{
    // The reverse of the order in the constructor. The board goes after the print managers and
    // before the application.
    Print::LaserReadyControler::destruct();
    Print::HistoryRecordManager::destruct();
    Print::PrintTerminal::destruct();
    Print::PrintResultManager::destruct();
    Laser::CmdExecuteWin::releaseDefaultBoard();
    App::Application::destruct();
}

Doc::Document* PrintStack::openDocument(const QString& path, QString* error)
{
    // Tested first so that a missing file, or a directory given as path, gets a message naming the
    // path; other failures carry the application's own error text.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("no such document: %1").arg(path);
        return nullptr;
    }
    App::Application& application = App::Application::instance();
    Doc::Document* document = application.openDocument(path);
    if (!document)
        *error = application.lastError();
    return document;
}

void PrintStack::setConsole(bool verbose)
{
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    console->setLevel(verbose ? Core::ConsoleSingleton::Log : Core::ConsoleSingleton::Error);
    // A refused setting is the user's to mend: shown also when the print
    // module's warnings are not (and kept in the log file as a warning).
    Core::Settings::NoteHandler notes;
    if (!verbose) {
        notes = [](const QString& note) {
            std::fprintf(stderr, "vxmark: warning: %s\n", qPrintable(note));
            Core::ConsoleSingleton::instance()->warning("%s", qPrintable(note));
        };
    }
    Core::Settings::instance()->setNoteHandler(notes);
    const QString logDir = QDir(Core::Settings::instance()->applicationDirPath()).filePath(QStringLiteral("log"));
    if (QDir().mkpath(logDir))
        console->setLogFile(QDir(logDir).filePath(QStringLiteral("vxmark.log")));
}

Laser::Sim::SimBoard* PrintStack::simBoard()
{
    // The cast gives null when the current board is not a simulated one, so callers test the
    // result before they use it.
    return dynamic_cast<Laser::Sim::SimBoard*>(Laser::CmdExecuteWin::board());
}

} // namespace VxMark
