// The start sequence of a print run: the admission checks, then the steps
// that build the run's print document, give its first piece to the board
// and switch marking on. The two tables below are the order.
#include "print/terminal/PrintRun.h"
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/TerminalContext.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "core/SingleTimerCall.h"
#include "doc/DataUpdateInterface.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/ProgressJournal.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "print/data/PrintDataManager.h"
#include "print/document/PrintDocument.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/PrintResultManager.h"

#include <QDir>
#include <QFile>

#include <iterator>
#include <memory>

namespace Print {

using namespace TerminalContext;

//! What the start under way has built so far.
struct PrintRun::Start {
    // The Start that admit() makes leaves results, document and docObject null; only start() fills
    // them, so an admission check must not reach for them through m_start.
    PrintResultManager* results = nullptr;
    Doc::Document* document = nullptr;
    QSharedPointer<Doc::DocObject> docObject;
    Laser::PrintCountParams countParams;
    Laser::PrintModeParams modeParams;
    int printMode = 0;
    int startMode = 0;
    //! Owned here until the data manager takes it over.
    std::unique_ptr<PrintDocument> printDocument;
    // Taken in makeFirstPiece() before the print document is handed on and needed again in
    // switchMarkingOn(), when printDocument here is already empty.
    bool hasUpdateData = false;
    int code = PrintRun::kRaisedInside; //!< the code of a failing step, when it chooses one
};

// Table order is execution order. The idle and shutdown checks stand before the lock step, so a
// refusal by either takes no lock. start() compares the refused step with the name "run files
// free", so that name must change in both places.
const PrintRun::StartStep PrintRun::kAdmissionSteps[] = {
    {"terminal idle", kRaisedInside, "PrintTerminal::startPrint::can not start print.", &PrintRun::checkTerminalIdle},
    {"not shut down", kRaisedInside, nullptr, &PrintRun::checkNotShutDown},
    {"run files free", PrintErr::RunFileLocked, nullptr, &PrintRun::lockRunFiles},
    {"marking allowed", PrintErr::IOForbidMark, "PrintTerminal::startPrint:: io forbid mark.",
     &PrintRun::checkMarkingAllowed},
    {"laser status", kRaisedInside, "PrintTerminal::startPrint::check laser status error.", &PrintRun::checkLaser},
    {"start listeners", PrintErr::StartPrintRefused, "PrintTerminal::startPrint:: start err.",
     &PrintRun::askStartListeners},
    {"PWM frequency", kRaisedInside, "PrintTerminal::startPrint::check pwm frequency error.",
     &PrintRun::checkPwmFrequency},
    {"red light off", kRaisedInside, nullptr, &PrintRun::switchRedLightOff},
    {"print objects", PrintErr::NoPrintObject, "PrintTerminal::startPrint:: no print object.",
     &PrintRun::checkPrintObjects},
    {"variable data", kRaisedInside, "PrintTerminal::startPrint:: check update end err.",
     &PrintRun::checkVariableData},
    {"print listeners", PrintErr::StartPrintRefused, "PrintTerminal::startPrint:: start err 2.",
     &PrintRun::askPrintListeners},
    {"analog power", PrintErr::AnalogSpecErr, "PrintTerminal::startPrint:: initial analog power err.",
     &PrintRun::sendAnalogPower},
};

// The order carries data: "print document" builds what the speed and region checks read, "first
// piece" hands it to the data manager, and the later steps work on what the manager generated.
// Marking goes on last, when the board already has the count, the mode and a piece.
const PrintRun::StartStep PrintRun::kBoardSteps[] = {
    {"print count", PrintErr::SetPrintCountErr, nullptr, &PrintRun::sendPrintCount},
    {"print mode", PrintErr::SetPrintModeErr, nullptr, &PrintRun::sendPrintMode},
    {"print document", PrintErr::NoPrintObject, nullptr, &PrintRun::buildPrintDocument},
    {"mark speed", kRaisedInside, nullptr, &PrintRun::checkMarkSpeed},
    {"print region", PrintErr::PrintRegionErr, nullptr, &PrintRun::checkPrintRegion},
    {"first piece", PrintErr::NoPrintData, nullptr, &PrintRun::makeFirstPiece},
    {"inside the field", PrintErr::PrintRegionErr, nullptr, &PrintRun::checkField},
    {"single piece", PrintErr::MultiPieceForbidden, nullptr, &PrintRun::checkSinglePiece},
    {"send first piece", PrintErr::SendDocumentErr, nullptr, &PrintRun::sendFirstPiece},
    {"start key to trigger", PrintErr::OuterKeyTriggerIOErr, nullptr, &PrintRun::moveStartKeyToTrigger},
    {"marking on", PrintErr::StartMarkErr, nullptr, &PrintRun::switchMarkingOn},
};

QStringList PrintRun::startStepNames()
{
    QStringList names;
    for (const StartStep& step : kAdmissionSteps)
        names << QLatin1String(step.name);
    for (const StartStep& step : kBoardSteps)
        names << QLatin1String(step.name);
    return names;
}

// Needs m_start to be set, since steps pass their results and error codes through it. The answer
// is an index, so 0 means that the first step failed; callers test for a negative value, not for
// zero.
int PrintRun::runSteps(const StartStep* steps, int count)
{
    for (int i = 0; i < count; ++i) {
        const StartStep& step = steps[i];
        // Loaded anew for each step, so a code chosen by one step cannot leak into the next. A
        // step may overwrite it: "mark speed" starts with -1, and when the check finds an error
        // its code replaces the -1 and is raised below.
        m_start->code = step.code;
        if ((this->*step.run)())
            continue;
        m_refusedStep = QLatin1String(step.name);
        if (step.failureLog)
            Core::ConsoleSingleton::instance()->log("%s", step.failureLog);
        // Read after the step has run, so a code the step chose wins over the one in the table.
        // When it is still kRaisedInside nothing is raised here.
        if (m_start->code != kRaisedInside)
            m_terminal.raise(static_cast<PrintErr::Err>(m_start->code));
        return i;
    }
    return -1;
}

// Runs the checks with a Start of its own and puts the previous pointer back afterwards, so a call
// made while a start is under way does not take that start's data away.
bool PrintRun::admit()
{
    Start start;
    Start* outer = m_start;
    m_start = &start;
    m_lockedNow = false;
    m_refusedStep.clear();
    const bool ok = runSteps(kAdmissionSteps, static_cast<int>(std::size(kAdmissionSteps))) < 0;
    m_start = outer;
    // Locks are given up only if this call took one. A start tried while a run is marking fails at
    // "terminal idle" with m_lockedNow false, and the running run keeps its files.
    if (!ok && m_lockedNow)
        releaseAfterFailure();
    return ok;
}

// Works in two passes over the step tables: admit() first, then the board steps with a Start
// filled from the active document. Only when both pass does the run get its number and the status
// Printing; every failure returns false with the status unchanged.
bool PrintRun::start()
{
    // Without the result manager no mark would be counted and the start
    // sequence could not set the counting baseline.
    PrintResultManager* results = PrintResultManager::instance();
    if (!results) {
        Core::ConsoleSingleton::instance()->error("PrintTerminal::startPrint:: no print result manager.");
        return false;
    }
    // The result is kept and tested later because the prepared document is saved after a refusal
    // too, except when the lock step refused.
    const bool ok = admit();
    // A document another run holds is that run's to save.
    if (m_refusedStep != QLatin1String("run files free"))
        m_terminal.savePreparePrintDocument(activeDocument());
    if (!ok)
        return false;

    // A local object: if a board step fails before the document is handed to the data manager,
    // leaving this function frees the print document.
    Start start;
    start.results = results;
    start.document = activeDocument();
    start.docObject = start.document->storage()->queryDocObjectDirect();
    start.countParams = start.docObject->printCountData();
    start.modeParams = start.docObject->printModeData();
    start.printMode = start.modeParams.mode();
    start.startMode = start.modeParams.staticParams().mode();
    // Points at a local, so it must be null again before this function returns.
    m_start = &start;
    const bool started = runSteps(kBoardSteps, static_cast<int>(std::size(kBoardSteps))) < 0;
    m_start = nullptr;
    if (!started) {
        HistoryRecordManager* history = HistoryRecordManager::instance();
        // When the history manager passes on a record of the refused start, the document is saved
        // while its lock is still held; the locks go only after that.
        if (history && history->passRecordOfRefusedStart())
            m_terminal.savePreparePrintDocument(start.document);
        releaseAfterFailure();
        return false;
    }

    // Counts started runs only, refused starts leave it alone. It rises before the status is told,
    // so a status listener that asks for runNumber() gets the new run's number.
    ++m_runNumber;
    m_terminal.setPrintStatus(PrintStatus::Printing);
    // Feeding of further pieces is left to a timer call, so it begins outside the start sequence,
    // through slotOnStartPrintBuffer().
    Core::SingleTimerCall::singleShot(5, &m_terminal, SLOT(slotOnStartPrintBuffer()));
    Core::Settings* settings = Core::Settings::instance();
    settings->setValue(Core::Setting::lastDocument, start.document->filePath());
    settings->setValue(Core::Setting::beginLastDocument, false);
    return true;
}

namespace {

//! The document's file holds other bytes than those it was read from or saved to.
bool changedOnDisk(Doc::Document* document)
{
    // A document without a path or without a stored digest has nothing to be compared with and
    // counts as unchanged.
    if (document->filePath().isEmpty() || document->fileDigest().isEmpty())
        return false;
    QFile file(document->filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false; // gone or unreadable: the save at the end will say so
    // Compares contents, not file times: a file written again with the same bytes still counts as
    // unchanged.
    return Doc::ProgressJournal::digest(file.readAll()) != document->fileDigest();
}

} // namespace

// ---- admission checks ----

bool PrintRun::checkTerminalIdle() { return m_terminal.canStartPrint(); }

// A refusal here raises no code and logs nothing; refusedStep() is the only place that names it.
bool PrintRun::checkNotShutDown() { return !runValueTrue(Core::RunValue::isShutDown); }

// May fail after some files are locked already. If the document was locked and a history file is
// then refused, m_lockedNow is true and admit() gives the locks up, unless the caller keeps them.
bool PrintRun::lockRunFiles()
{
    // The document, and every history file its recorded entities name: a
    // second run on either would mark the same contents side by side.
    Doc::Document* document = activeDocument();
    // A document that was never saved has an empty path; the loop below skips it, so such a
    // document runs without a lock of its own.
    QStringList files{document->filePath()};
    if (HistoryRecordManager* history = HistoryRecordManager::instance()) {
        Doc::Storage* storage = document->storage();
        for (int id : PrintDocument::printEntityIDs(document)) {
            const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
            if (entity && history->entityIsRecorded(entity.data()))
                files << history->entityFilePath(entity.data());
        }
    }
    for (const QString& file : files) {
        // A file can be held already through lockDocument(), from an earlier run whose locks were
        // kept, or because two entities name the same history file. It is not taken twice and does
        // not set m_lockedNow.
        if (file.isEmpty() || m_locks.holds(file))
            continue;
        QString error;
        QString warning;
        if (!m_locks.acquire(file, &error, &warning)) {
            m_terminal.errorText_ = error;
            Core::ConsoleSingleton::instance()->log("PrintTerminal::startPrint:: %s", qPrintable(error));
            return false;
        }
        if (!warning.isEmpty())
            Core::ConsoleSingleton::instance()->warning("PrintTerminal::startPrint:: %s", qPrintable(warning));
        // Success of acquire() alone is not taken as a lock: only a file that holds() confirms
        // counts as taken by this start. Once true, the flag stays true for the remaining files.
        m_lockedNow = m_lockedNow || m_locks.holds(file);
    }
    // Opened while another run held it, started after that run saved it:
    // the contents read then are marked already.
    if (changedOnDisk(document)) {
        m_terminal.errorText_ = QStringLiteral("%1 was changed by another run since it was opened; open it again")
                                    .arg(QDir::toNativeSeparators(document->filePath()));
        Core::ConsoleSingleton::instance()->log("PrintTerminal::startPrint:: %s", qPrintable(m_terminal.errorText_));
        return false;
    }
    return true;
}

// Leaves m_lockedNow alone, so an admission that later finds the file held does not count it as
// its own. If that admission takes no other lock and is refused, the caller's lock stays.
bool PrintRun::lockDocument(const QString& path, QString* error)
{
    QString warning;
    if (!m_locks.acquire(path, error, &warning))
        return false;
    if (!warning.isEmpty())
        Core::ConsoleSingleton::instance()->warning("PrintRun::lockDocument:: %s", qPrintable(warning));
    return true;
}

bool PrintRun::checkMarkingAllowed() { return !runValueTrue(Core::RunValue::ioForbidMarkLock); }

bool PrintRun::checkLaser() { return m_terminal.checkLaserStatus(); }

// By the time runSteps() raises StartPrintRefused, the refusing listener's reason is in
// errorText_.
bool PrintRun::askStartListeners() { return m_terminal.notifyPrepareStartPrintListeners(); }

bool PrintRun::checkPwmFrequency() { return m_terminal.checkPWMFreqRange(); }

// Cannot refuse a start. It is a step only to fix its moment: after the laser, listener and PWM
// checks have passed.
bool PrintRun::switchRedLightOff()
{
    m_terminal.clearAlwaysInfraredPreview();
    return true;
}

// An early test on the document alone. buildPrintDocument() tests again, on the print copy and
// after the process listeners have seen it.
bool PrintRun::checkPrintObjects() { return !PrintDocument::printEntityIDs(activeDocument()).isEmpty(); }

// Here true from checkUpdateEnd() is the refusal: the variable data has run out. A document
// without a DocObject has nothing to run out and passes.
bool PrintRun::checkVariableData()
{
    Doc::DataUpdateRecorder recorder;
    QSharedPointer<Doc::DocObject> docObject = activeDocument()->storage()->queryDocObjectDirect();
    if (!docObject || !docObject->checkUpdateEnd(&recorder, 1))
        return true;
    m_terminal.errorText_ = recorder.errorText();
    // Replaces the table's kRaisedInside, so runSteps() raises the code that fits the recorder's
    // status. The text is stored first, to be there when the code is raised.
    m_start->code = PrintTerminal::fromUpdateErr(recorder);
    return false;
}

bool PrintRun::askPrintListeners() { return m_terminal.notifyPreparePrintListeners(); }

bool PrintRun::sendAnalogPower() { return m_terminal.syncAnalogSpecToBoard(); }

// ---- the run and the board ----

bool PrintRun::sendPrintCount()
{
    // The board gets the count first; if it refuses, the result manager keeps its old baseline.
    // With 40 of 100 marks finished, counting is then reset to 40, while sendFirstPiece() later
    // stores the total of 100.
    if (!Laser::CmdExecuteWin::executeSetPrintCount(m_start->countParams))
        return false;
    m_start->results->resetPrintCount(m_start->countParams.finishedCount());
    return true;
}

bool PrintRun::sendPrintMode() { return Laser::CmdExecuteWin::executeSetPrintMode(m_start->modeParams); }

// Makes the run's print copy and settles its point limit before the listeners see it. Fails when
// the copy has no entities.
bool PrintRun::buildPrintDocument()
{
    m_start->printDocument.reset(new PrintDocument(m_start->document, 0));
    PrintDocument* printDocument = m_start->printDocument.get();
    const int startMode = m_start->startMode;
    bool limitChanged = false;
    // Editing takes precedence over low delay. With both settings on and start mode 1, a limit of
    // 5000 becomes 10000 and the 2500 below is not used; start mode 2 can only be doubled, and
    // other start modes keep their limit.
    if (settingTrue(Core::Setting::enableEdit) && (startMode == 1 || startMode == 2)) {
        printDocument->setMaxPointCount(printDocument->maxPointCount() * 2);
        limitChanged = true;
    } else if (startMode == 1 && settingTrue(Core::Setting::lowDelayBuffer)) {
        printDocument->setMaxPointCount(2500);
        limitChanged = true;
    }
    if (limitChanged)
        Core::ConsoleSingleton::instance()->warning("PrintTerminal::startPrint:: print document use max point %d",
                                                    printDocument->maxPointCount());
    // Stands before the test for entities, so what a listener does to the document counts in that
    // test.
    m_terminal.notifyPrintDocProcessListener(printDocument);
    return printDocument->hasEntities();
}

bool PrintRun::checkMarkSpeed()
{
    const PrintErr::Err err = m_terminal.checkMarkSpeedRange(m_start->printDocument.get());
    if (err == PrintErr::NoErr) {
        // Stored as soon as the speed passes. If a later step refuses the start, entityIDs()
        // already answers with the list of this attempt, not of the run before.
        m_entityIDs = m_start->printDocument->entityIDs();
        return true;
    }
    m_start->code = err;
    return false;
}

bool PrintRun::checkPrintRegion()
{
    // The run value overrides the setting: with printRegionCheckIgnore on, the region is not
    // examined even if printRegionCheck is on, and the step passes.
    const bool regionCheck =
        !runValueTrue(Core::RunValue::printRegionCheckIgnore) && settingTrue(Core::Setting::printRegionCheck);
    return !(regionCheck && m_terminal.printDataManager_->isBeyondRegion(m_start->printDocument.get()));
}

// Turns the print document into the first piece: once the data manager has the document, its
// current data is what will be sent. Empty data means there is nothing to mark.
bool PrintRun::makeFirstPiece()
{
    PrintDataManager* data = m_terminal.printDataManager_;
    // Must be read before release() below, which leaves m_start->printDocument null.
    m_start->hasUpdateData = m_start->printDocument->hasUpdateData();
    data->setPrintDocument(m_start->printDocument.release());
    if (!data->currentData().isEmpty())
        return true;
    // The document belongs to the data manager by now, so Start's own cleanup no longer reaches it
    // and the failing step has to clear the manager itself.
    data->clearSupplyer();
    return false;
}

bool PrintRun::checkField()
{
    // What was generated, not only the outlines (a wobble, a fill offset, a
    // placement reach further): a record outside the field would wrap
    // around in its 16 bits and be marked across the field.
    PrintDataManager* data = m_terminal.printDataManager_;
    if (!data->isBeyondField())
        return true;
    data->clearSupplyer();
    Core::ConsoleSingleton::instance()->error("PrintTerminal::startPrint:: generated data outside the field.");
    return false;
}

bool PrintRun::checkSinglePiece()
{
    // Only the pair of print mode 0 and start mode 4 demands a document in one piece. A split
    // document passes with any other pair, and an unsplit one passes with every pair.
    return !(m_start->printMode == 0 && m_start->startMode == 4 && m_terminal.printDataManager_->isDocumentSplit());
}

// Resets the run's state before the piece goes out. The board thread also uses these flags, so a
// reset after the send could wipe out what the board caused in between.
bool PrintRun::sendFirstPiece()
{
    PrintDataManager* data = m_terminal.printDataManager_;
    // Kept as the number of the piece last sent, so it has to be the one that goes out with this
    // data.
    m_serialNumber = data->documentSerialNumber();
    m_refusedSends = 0;
    m_beyondFieldHeld = false;
    m_requestUnanswered = false; // a fresh run: no request of an earlier one is pending
    m_sendsHeld = false;
    m_printTotal = m_start->countParams.total();
    m_marksCounted = 0;
    m_currentContents.clear();
    if (Laser::CmdExecuteWin::executeSendDocument(data->currentData(), m_serialNumber))
        return true;
    data->clearSupplyer();
    return false;
}

bool PrintRun::moveStartKeyToTrigger()
{
    // The evaluation order matters: for any pair other than print mode 0 and start mode 1 the step
    // passes without touching the inputs.
    if (!(m_start->printMode == 0 && m_start->startMode == 1) || m_terminal.syncOuterKeyStartAndTriggerIO(true))
        return true;
    m_terminal.printDataManager_->clearSupplyer();
    return false;
}

bool PrintRun::switchMarkingOn()
{
    PrintDataManager* data = m_terminal.printDataManager_;
    HistoryRecordManager* history = HistoryRecordManager::instance();
    const int startMode = m_start->startMode;
    // All conditions must hold. Print mode 0, start mode 2 and an unsplit document give true, but
    // one entity with updating data, an active history recorder or enabled event execution makes
    // it false. A null history manager counts as having no recorders.
    const bool standalone = m_start->printMode == 0 && (startMode == 1 || startMode == 2) && !data->isDocumentSplit()
        && !m_start->hasUpdateData && !(history && history->hasActiveRecorders())
        && !runValueTrue(Core::RunValue::eventExecuteEnable);
    // Counting for this run begins before marking is on: a fast board may
    // finish the first mark before the switch returns.
    m_start->results->beginRun();
    if (Laser::CmdExecuteWin::executeSwitchMark(1, standalone))
        return true;
    // start() stores Printing only after this step, so m_status is still the status from before
    // the start and beginRun() is taken back with it.
    m_start->results->setPrintStatus(m_status); // the run never began
    // Undoes moveStartKeyToTrigger(), but only if the trigger input is really in use; for most
    // modes that step changed nothing.
    if (m_terminal.triggerIOActive)
        m_terminal.syncOuterKeyStartAndTriggerIO(false);
    data->clearSupplyer();
    return false;
}

} // namespace Print
