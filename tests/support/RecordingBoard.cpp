/*
 * Logs board commands and answers them from preset values, so tests can check what a caller sent
 * and how it copes with refusal. The command overrides go through record(), which appends the name
 * and arguments and reports whether that name is currently refused. One mutex guards the log, the
 * refusal set and the two configurable answers. The query methods hand out copies, so a test can
 * inspect them while another thread keeps sending. Injections go the other way, from the test to
 * the request listeners, and leave the log untouched.
 */
#include "RecordingBoard.h"

#include "laser/CmdRequestDocWin.h"
#include "laser/CmdRequestPrintResultWin.h"


namespace Laser {

namespace {

// Lets QVariant compare the recorded records, so that RecordedCommand
// equality compares their contents.
void registerRecordComparators()
{
    // The static initialiser runs once per process, however many boards are built, and C++ makes
    // it thread-safe. Without a registered comparator Qt 5 compares such variants by the address
    // of their data, so two records with equal contents could differ. A new record type passed to
    // record() needs a line here too.
    static const bool done = [] {
        QMetaType::registerEqualsComparator<DocumentSerialNumber>();
        QMetaType::registerEqualsComparator<PrintCountParams>();
        QMetaType::registerEqualsComparator<PrintModeParams>();
        QMetaType::registerEqualsComparator<IOConfigParams>();
        QMetaType::registerEqualsComparator<LaserCalibratParams>();
        QMetaType::registerEqualsComparator<InfraredCalibParams>();
        QMetaType::registerEqualsComparator<LaserDriverParams>();
        QMetaType::registerEqualsComparator<LaserSpecProcessData>();
        QMetaType::registerEqualsComparator<InfraredPreviewData>();
        QMetaType::registerEqualsComparator<InfraredMoveParams>();
        return true;
    }();
    (void)done;
}

} // namespace

RecordingBoard::RecordingBoard()
{
    registerRecordComparators();
}

RecordingBoard::~RecordingBoard() = default;

QString RecordingBoard::name() const
{
    return QStringLiteral("recording");
}

bool RecordingBoard::record(const QString& command, const QVariantList& args)
{
    // One lock covers the append and the refusal lookup, so both see the same moment. The mutex is
    // not recursive: callers must not hold it. After refuse("executeSwitchMark"), switchMark()
    // returns false, yet its call is in the log.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.append(RecordedCommand(command, args));
    return !m_refused.contains(command);
}

bool RecordingBoard::sendDocument(const QByteArray& piece, DocumentSerialNumber* serial)
{
    QVariantList args{piece};
    // The serial is copied into the log before it advances, so the entry shows the number this
    // piece went out with. A null serial leaves a single argument; the piece stays at index 0,
    // where sentDocuments() reads it.
    if (serial)
        args << QVariant::fromValue(*serial);
    const bool ok = record(QStringLiteral("executeSendDocument"), args);
    // A refused send leaves the caller's serial as it was, so a retry carries the same number.
    if (ok && serial)
        *serial = serial->next();
    return ok;
}

bool RecordingBoard::switchMark(int on, bool standalone)
{
    return record(QStringLiteral("executeSwitchMark"), {on, standalone});
}

bool RecordingBoard::setPrintCount(const PrintCountParams& params)
{
    return record(QStringLiteral("executeSetPrintCount"), {QVariant::fromValue(params)});
}

bool RecordingBoard::setPrintMode(const PrintModeParams& params)
{
    return record(QStringLiteral("executeSetPrintMode"), {QVariant::fromValue(params)});
}

bool RecordingBoard::ioConfig(const IOConfigParams& params)
{
    return record(QStringLiteral("executeIOConfig"), {QVariant::fromValue(params)});
}

bool RecordingBoard::laserCalibrate(const LaserCalibratParams& params)
{
    return record(QStringLiteral("executeLaserCalibrate"), {QVariant::fromValue(params)});
}

bool RecordingBoard::infraredCalibrate(const InfraredCalibParams& params)
{
    return record(QStringLiteral("executeInfraredCalibrate"), {QVariant::fromValue(params)});
}

bool RecordingBoard::laserParams(const LaserDriverParams& params)
{
    return record(QStringLiteral("executeLaserParams"), {QVariant::fromValue(params)});
}

bool RecordingBoard::analogSpecProcess(const LaserSpecProcessData& data)
{
    return record(QStringLiteral("executeAnalogSpecProcess"), {QVariant::fromValue(data)});
}

bool RecordingBoard::infraredPreview(const InfraredPreviewData& data)
{
    return record(QStringLiteral("executeInfraredPreview"), {QVariant::fromValue(data)});
}

bool RecordingBoard::redSingleWalk(const InfraredMoveParams& params)
{
    return record(QStringLiteral("executeRedSingleWalk"), {QVariant::fromValue(params)});
}

bool RecordingBoard::outputLaserReady(int on)
{
    return record(QStringLiteral("executeOutputLaserReady"), {on});
}

bool RecordingBoard::printFifoEmpty()
{
    // record() locks and unlocks by itself, so the lock below must come after it; taking it first
    // would deadlock. A refused query answers false even when the FIFO is set to empty.
    const bool accepted = record(QStringLiteral("executeGetPrintFifoEmpty"), {});
    std::lock_guard<std::mutex> lock(m_mutex);
    return accepted && m_fifoEmpty;
}

void RecordingBoard::clearPrintData()
{
    record(QStringLiteral("executeClearPrintData"), {});
}

int RecordingBoard::queryLaserStatus()
{
    // The result of record() is dropped: refusing this command does not change the status
    // returned.
    record(QStringLiteral("executeQueryLaserStatus"), {});
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_laserStatus;
}

void RecordingBoard::refuse(const QString& command, bool refused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (refused)
        m_refused.insert(command);
    else
        m_refused.remove(command);
}

void RecordingBoard::acceptAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refused.clear();
}

void RecordingBoard::setFifoEmpty(bool empty)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fifoEmpty = empty;
}

void RecordingBoard::setLaserStatus(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_laserStatus = status;
}

QList<RecordedCommand> RecordingBoard::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

QStringList RecordingBoard::commandNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList names;
    for (const RecordedCommand& c : m_commands)
        names << c.name();
    return names;
}

QList<RecordedCommand> RecordingBoard::commands(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<RecordedCommand> out;
    for (const RecordedCommand& c : m_commands) {
        if (c.name() == name)
            out << c;
    }
    return out;
}

RecordedCommand RecordingBoard::lastCommand(const QString& name) const
{
    // No lock here, because commands(name) takes it.
    const QList<RecordedCommand> all = commands(name);
    return all.isEmpty() ? RecordedCommand() : all.last();
}

int RecordingBoard::count(const QString& name) const
{
    return commands(name).size();
}

QList<QByteArray> RecordingBoard::sentDocuments() const
{
    QList<QByteArray> out;
    for (const RecordedCommand& c : commands(QStringLiteral("executeSendDocument")))
        out << c.arg(0).toByteArray();
    return out;
}

void RecordingBoard::clear()
{
    // Empties the log only; refusals, FIFO state and laser status stay for the rest of the test.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

void RecordingBoard::injectResult(const PrintResultData& result)
{
    // Posted without holding m_mutex, so a listener that reacts by sending a command to this board
    // does not deadlock.
    CmdRequestPrintResultWin::post(result);
}

void RecordingBoard::injectDocumentRequest(const DocumentSerialNumber& serial)
{
    CmdRequestDocWin::post(serial);
}

} // namespace Laser
