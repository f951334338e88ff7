/*
 * Starts the marking stack, runs document, text and start requests against it, and takes it down
 * again. init() builds the managers, subscribes the readers and configures the board; destruct()
 * undoes this in an order that keeps everything alive until its users are gone. The starts share
 * startAndWait(), which clears the readers, tries the start and turns a refusal into a number.
 * What one start needs to know, such as an entity name or placements, travels through run values
 * in the settings, written before the start.
 */
#include "MarkApi.h"

#include "ApiHistoryAnswers.h"
#include "PrintErrReader.h"
#include "PrintResultReader.h"
#include "crash/CMiniDumper.h"

#include "app/Application.h"
#include "app/PluginLoader.h"
#include "core/ConsoleSingleton.h"
#include "core/CoreFunctions.h"
#include "core/Settings.h"
#include "doc/ContentLinks.h"
#include "doc/DocObject.h"
#include "doc/DocTransformData.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "print/document/OuterMarkData.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/LaserReadyControler.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/MarkJournal.h"
#include "print/terminal/PrintTerminal.h"

#include <QDateTime>
#include <QFile>

namespace Quorvel {

namespace {

Core::ConsoleSingleton* console() { return Core::ConsoleSingleton::instance(); }
Core::Settings* settings() { return Core::Settings::instance(); }

Doc::Document* activeDocument()
{
    // The check comes first because the application object exists only between its init and
    // destruct.
    return App::Application::isInitialised() ? App::Application::instance().activateDocument() : nullptr;
}

//! The first drawable entity of the active document named name, in identifier order.
QSharedPointer<Doc::Entity> findEntity(Doc::Document* document, const QString& name)
{
    Doc::Storage* storage = document->storage();
    // Identifiers that yield no entity are passed over. When several entities share the name, the
    // first one wins and the others cannot be reached by name.
    for (int id : storage->queryInfiniteDrawEntities()) {
        QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (entity && entity->name() == name)
            return entity;
    }
    return {};
}

// The run keeps the active document's finished count with the board's marks.
bool startPrintNow() { return Print::PrintTerminal::instance()->run().start(); }
bool startPreviewNow() { return Print::PrintTerminal::instance()->startInfraredPreview(false); }

struct ErrToResult {
    Print::PrintErr::Err err;
    int result;
};

//! Print errors that have a start result of their own; every other gives 1.
constexpr ErrToResult kStartResults[] = {
    {Print::PrintErr::NoPrintObject, 2},        {Print::PrintErr::NoPrintData, 3},
    {Print::PrintErr::StartPrintRefused, 4},    {Print::PrintErr::StopPrintRefused, 5},
    {Print::PrintErr::DataUpdateErr1, 6},       {Print::PrintErr::DataUpdateErr2, 7},
    {Print::PrintErr::DataUpdateErr4, 8},       {Print::PrintErr::PrintRegionErr, 9},
    {Print::PrintErr::MarkSpeedTooLow, 10},     {Print::PrintErr::MarkSpeedTooHigh, 11},
    {Print::PrintErr::IOForbidMark, 12},        {Print::PrintErr::MultiPieceForbidden, 13},
    {Print::PrintErr::PWMFreqOutOfRange, 14},   {Print::PrintErr::AnalogSpecErr, 15},
    {Print::PrintErr::OuterKeyTriggerIOErr, 16}, {Print::PrintErr::RunFileLocked, 17},
};

} // namespace

MarkApi& MarkApi::process()
{
    // Never destroyed: the caller may still call (and be refused) while the
    // process exits.
    static MarkApi* api = new MarkApi;
    return *api;
}

MarkApi::MarkApi() = default;

MarkApi::~MarkApi()
{
    // An object that was never initialised, or is destructed already, has nothing left to take
    // down.
    if (m_state == State::Initialised)
        destruct();
}

int MarkApi::startResultFor(int printErr)
{
    if (printErr == Print::PrintErr::NoErr)
        return 0;
    // PrintRegionErr, for example, is found in the table and gives 9, while an error without a row
    // falls through to 1.
    for (const ErrToResult& row : kStartResults) {
        if (row.err == printErr)
            return row.result;
    }
    return 1;
}

int MarkApi::init()
{
    // Only a Fresh object starts up, so a repeated call cannot build the managers or subscribe the
    // readers twice.
    if (m_state != State::Fresh)
        return 0;

    CMiniDumper::install();

    App::Application::init();
    // The print terminal must exist before the history manager and the ready controller, which are
    // both handed its pointer. destruct() releases them in the opposite order.
    Print::PrintResultManager::init();
    Print::PrintTerminal::init();
    Print::HistoryRecordManager::init(Print::PrintTerminal::instance());
    Print::LaserReadyControler::init(Print::PrintTerminal::instance());

    // Each flag needs the driver type as well as the option, so an option still stored for another
    // type of driver does not switch it on.
    const Laser::LaserDriverParams driver = Laser::LaserConfig::instance()->laserDriverParams();
    settings()->setRunValue(Core::RunValue::fiberMopa, driver.driverType() == 0 && driver.fiberParams().enableMOPA());
    settings()->setRunValue(Core::RunValue::analogSlowPowerCtrl,
                            driver.driverType() == 4 && driver.analogParams().enableSlowPowerCtrl());

    Doc::DocTransformData::registerMetaTypes();
    // The readers subscribe in their constructors, so the managers above have to exist by now.
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    if (!m_errReader)
        m_errReader = std::make_unique<PrintErrReader>(terminal);
    if (!m_resultReader)
        m_resultReader = std::make_unique<PrintResultReader>(&m_callbacks, terminal);
    // Without a listener of its own a recorded content would be marked again.
    if (!m_history)
        m_history = std::make_unique<ApiHistoryAnswers>(Print::HistoryRecordManager::instance());

    // A refused step does not end the start-up. Plug-ins still load and the state still becomes
    // Initialised, so the caller can get 4 to 7 and yet have a usable object.
    int result = configureBoard();

    App::PluginLoader::loadPlugins(true);
    CMiniDumper::guardLoadedModules(); // plug-ins cannot silence the crash handler either
    App::Application::instance().notifyPluginStateChangeListener(1);
    App::Application::instance().doAppStartFinished();
    settings()->setRunValue(Core::RunValue::startupTime, QDateTime::currentDateTime());
    settings()->setRunValue(Core::RunValue::appState, 1);

    // A non-zero value here replaces the board's result, while zero leaves it alone: a board
    // result of 5 with a value of 0 stays 5.
    if (settings()->hasRunValue(Core::RunValue::initPrintEnv)) {
        const int env = settings()->runValue(Core::RunValue::initPrintEnv).toInt();
        if (env != 0)
            result = env;
    }
    m_state = State::Initialised;
    return result;
}

int MarkApi::configureBoard()
{
    // The steps run in order and the first refusal ends them. If the laser parameters are refused
    // the result is 6, the IO configuration is not sent and lenRegion is not set.
    Laser::LaserConfig* config = Laser::LaserConfig::instance();
    if (!Laser::CmdExecuteWin::executeLaserCalibrate(config->laserCalibParams()))
        return 4;
    if (!Laser::CmdExecuteWin::executeInfraredCalibrate(config->infraredCalibParams()))
        return 5;
    if (!Laser::CmdExecuteWin::executeLaserParams(config->laserDriverParams()))
        return 6;
    if (!Laser::CmdExecuteWin::executeIOConfig(config->ioConfigParams()))
        return 7;
    settings()->setRunValue(Core::RunValue::lenRegion, config->laserCalibParams().region());
    return 0;
}

void MarkApi::stopRunning()
{
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    if (!terminal || terminal->printStatus() == Print::PrintStatus::Idle)
        return;
    // A stop is refused while the board thread sends; the controller retries
    // it 10 ms later, so give it a few slices of event processing.
    Print::PrintRun& run = terminal->run();
    // Ten attempts with 20 ms of events after each refused stop give the run about 200 ms to end.
    // Events must be processed here, as the controller's own retry depends on them.
    for (int attempt = 0; attempt < 10 && run.status() != Print::PrintStatus::Idle; ++attempt) {
        if (run.status() == Print::PrintStatus::InfraredPreview)
            terminal->stopInfraredPreview();
        else if (!run.stop())
            Core::processAppEvent(20);
    }
    if (run.status() != Print::PrintStatus::Idle)
        console()->warning("MarkApi::destruct:: the run did not stop; marking is switched off with the board.");
}

void MarkApi::destruct()
{
    if (m_state != State::Initialised)
        return;
    if (m_callbacks.depth > 0) {
        // Tearing down here would free the notifier that is calling us.
        console()->warning("MarkApi::destruct:: called from inside a callback; ignored.");
        return;
    }
    // Both are set before the run is stopped, because stopping changes the print status while the
    // result reader is still subscribed. The state also makes isUsable() false for calls that
    // arrive meanwhile.
    m_state = State::TearingDown;
    m_callbacks.muted = true;

    stopRunning();
    App::PluginLoader::unloadPlugins();
    // The journal goes while its document still exists, and the readers go before the terminal and
    // the result manager, since their destructors unsubscribe from them.
    m_journal.reset();
    m_journalDocument = nullptr;
    m_resultReader.reset();
    m_errReader.reset();
    m_history.reset();
    Print::LaserReadyControler::destruct();
    Print::HistoryRecordManager::destruct();
    Print::PrintTerminal::destruct();
    Print::PrintResultManager::destruct();
    // The board thread stops before the application object goes, so that no
    // delivery runs while (or after) the library is unloaded.
    Laser::CmdExecuteWin::releaseDefaultBoard();
    App::Application::destruct();

    CMiniDumper::remove();

    m_callbacks.muted = false;
    m_state = State::Destroyed;
}

int MarkApi::openDocument(const QString& path)
{
    // The results are 1 for an unusable object or an empty path, 2 for a missing file and 3 for a
    // file that does not open. The C interface tells the two cases of 1 apart itself.
    if (!isUsable() || path.isEmpty())
        return 1;
    if (!QFile::exists(path))
        return 2;
    // The open replaces the active document the journal points to.
    m_journal.reset();
    m_journalDocument = nullptr;
    // After a failed open the journal stays dropped; keepJournal() makes a new one at the next
    // start if a document is active.
    if (!App::Application::instance().openDocument(path)) {
        console()->warning("MarkApi::openDocument:: %s", qPrintable(App::Application::instance().lastError()));
        return 3;
    }
    return 0;
}

void MarkApi::readBoardId(QByteArray& id) const
{
    // Without a stored identifier the caller's array keeps what it held.
    if (isUsable() && settings()->hasRunValue(Core::RunValue::productID))
        id = settings()->runValue(Core::RunValue::productID).toByteArray();
}

void MarkApi::getEntities(QStringList& names) const
{
    Doc::Document* document = isUsable() ? activeDocument() : nullptr;
    if (!document)
        return;
    Doc::Storage* storage = document->storage();
    // Names are appended in identifier order to whatever the list holds, and repeated names stay
    // repeated.
    for (int id : storage->queryInfiniteDrawEntities()) {
        if (QSharedPointer<Doc::Entity> entity = storage->queryEntity(id))
            names.append(entity->name());
    }
}

void MarkApi::getText(const QString& name, QString& text) const
{
    Doc::Document* document = isUsable() ? activeDocument() : nullptr;
    if (!document)
        return;
    // An unknown name leaves text as it was, so the caller cannot tell it from an entity whose
    // text equals the value passed in.
    if (QSharedPointer<Doc::Entity> entity = findEntity(document, name))
        text = entity->contentText();
}

bool MarkApi::setText(const QString& name, const QString& text)
{
    // Index 1 is the entity's first segment, as segments count from 1 here; 0 would address the
    // whole content.
    return setTextAt(name, 1, text);
}

bool MarkApi::setTextAt(const QString& name, int index, const QString& text)
{
    Doc::Document* document = isUsable() ? activeDocument() : nullptr;
    if (!document)
        return false;
    QSharedPointer<Doc::Entity> entity = findEntity(document, name);
    if (!entity || !entity->setTextData(index, QVariant(text)))
        return false;
    // Links to the entity show its new content at once.
    Doc::ContentLinks::resolve(document->storage());
    return true;
}

void MarkApi::setStartDelay()
{
    Doc::Document* document = activeDocument();
    if (!document)
        return;
    QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    if (!docObject)
        return;
    // Both parameter objects are local copies, so the change has to be written back from the
    // inside out: first into the mode, then into the document object.
    Laser::PrintModeParams mode = docObject->printModeData();
    Laser::StaticPrintParams staticParams = mode.staticParams();
    staticParams.setStartDelayTime(10);
    mode.setStaticParams(staticParams);
    docObject->setPrintModeData(mode);
}

void MarkApi::keepJournal()
{
    Doc::Document* document = activeDocument();
    // Repeated starts on the same document go on with the same journal. A missing journal is tried
    // again each time, so enabling the setting later takes effect at the next start.
    if (document == m_journalDocument && m_journal)
        return;
    m_journal.reset();
    m_journalDocument = nullptr;
    // As vxmark mark: none when runs do not save the document.
    if (!document || !settings()->value(Core::Setting::enablePrintSave).toBool())
        return;
    m_journal = std::make_unique<Print::MarkJournal>(document);
    m_journalDocument = document;
}

int MarkApi::startAndWait(bool (*start)())
{
    // Leftovers of an earlier start must go first, or its error or refused duplicate would be
    // given as the reason for this one.
    m_errReader->clear();
    m_history->clear();
    if (start())
        return 0;
    // A refused duplicate has a result of its own (the controller calls it a
    // refusal by a listener).
    if (m_history->refusedDuplicate())
        return kDuplicateRefused;
    // The controller reports a refusal 20 ms later; give it up to 100 ms.
    for (int i = 0; i < 4 && !m_errReader->errReceived; ++i)
        Core::processAppEvent(25);
    // A refusal without a known error must not reach startResultFor(), which turns 0 into 0, the
    // result of a successful start.
    return m_errReader->errCode == 0 ? 1 : startResultFor(m_errReader->errCode);
}

int MarkApi::startMark()
{
    if (!isUsable())
        return 1;
    setStartDelay();
    keepJournal();
    return startAndWait(startPrintNow);
}

int MarkApi::startMarkEntity(const QString& name)
{
    if (!isUsable())
        return 1;
    // The name goes into the run values because startMark() takes no argument. After a refusal it
    // is replaced by emptied data, so that it does not stay behind for a later start; after a
    // successful start it is left in place.
    Print::OuterMarkData data;
    data.setNames(QStringList{name});
    settings()->setRunValue(Core::RunValue::outerMark, Print::OuterMarkData::toVariant(data));
    const int result = startMark();
    if (result != 0) {
        data.reset();
        settings()->setRunValue(Core::RunValue::outerMark, Print::OuterMarkData::toVariant(data));
    }
    return result;
}

int MarkApi::startTransformMarkDoc(const QList<double>& x, const QList<double>& y, const QList<double>& rotation)
{
    // The three lists are read in parallel, so they must have the same length, and at least one
    // placement is needed.
    if (!isUsable() || x.size() != y.size() || x.size() != rotation.size() || x.isEmpty())
        return 1;
    QList<Doc::DocTransformData> placements;
    // Entry i of each list makes one placement: x {0, 20}, y {0, 5} and rotation {0, 90} give a
    // second placement at offset (20, 5) turned by 90.
    for (int i = 0; i < x.size(); ++i) {
        Doc::DocTransformData placement;
        placement.setOffset(QPointF(x[i], y[i]));
        placement.setRotation(rotation[i]);
        placements.append(placement);
    }
    settings()->setRunValue(Core::RunValue::transform, QVariant::fromValue(placements));
    return startMark();
}

int MarkApi::startInfraredPreview()
{
    if (!isUsable())
        return 1;
    return startAndWait(startPreviewNow);
}

bool MarkApi::stopPrint()
{
    // The state is tested first because the terminal exists only while the object is initialised.
    return isUsable() && Print::PrintTerminal::instance()->run().stop();
}

void MarkApi::setStatusCallback(vx_mark_status_func callback)
{
    // A null pointer is ignored and the earlier callback stays, so a callback can be replaced but
    // not removed here.
    if (callback)
        m_callbacks.status = callback;
}

void MarkApi::setFinishCallback(vx_mark_finish_func callback)
{
    if (callback)
        m_callbacks.finish = callback;
}

} // namespace Quorvel
