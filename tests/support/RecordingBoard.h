#pragma once
// A board backend for tests: it keeps every command with its arguments,
// refuses the commands it is told to refuse, answers configurable values and
// lets a test inject result records and document requests as a board would.
//
// Threads: any thread may call any member; the recorded state is guarded by
// m_mutex. Injections deliver in the calling thread.

#include "laser/Board.h"
#include "laser/PrintResultData.h"
#include "RecordedCommand.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <mutex>

namespace Laser {

class RecordingBoard : public Board
{
public:
    RecordingBoard();
    ~RecordingBoard() override;

    QString name() const override;
    //! Accepted sends advance the serial number they were given by one.
    bool sendDocument(const QByteArray& piece, DocumentSerialNumber* serial) override;
    bool switchMark(int on, bool standalone) override;
    bool setPrintCount(const PrintCountParams& params) override;
    bool setPrintMode(const PrintModeParams& params) override;
    bool ioConfig(const IOConfigParams& params) override;
    bool laserCalibrate(const LaserCalibratParams& params) override;
    bool infraredCalibrate(const InfraredCalibParams& params) override;
    bool laserParams(const LaserDriverParams& params) override;
    bool analogSpecProcess(const LaserSpecProcessData& data) override;
    bool infraredPreview(const InfraredPreviewData& data) override;
    bool redSingleWalk(const InfraredMoveParams& params) override;
    bool outputLaserReady(int on) override;
    bool printFifoEmpty() override;
    void clearPrintData() override;
    int queryLaserStatus() override;

    //! Refuse (or accept again) the command named as in CmdExecuteWin
    //! ("executeSwitchMark"). A refused command is still recorded.
    void refuse(const QString& command, bool refused = true);
    void acceptAll();

    void setFifoEmpty(bool empty);
    void setLaserStatus(int status);

    //! Every command so far, oldest first.
    QList<RecordedCommand> commands() const;
    //! The command names so far, oldest first.
    QStringList commandNames() const;
    //! Commands with that name, oldest first.
    QList<RecordedCommand> commands(const QString& name) const;
    //! The last command with that name (an empty command when none).
    RecordedCommand lastCommand(const QString& name) const;
    int count(const QString& name) const;
    //! Pieces of accepted and refused sends, oldest first.
    QList<QByteArray> sentDocuments() const;
    void clear();

    //! Delivers a result record to CmdRequestPrintResultWin listeners, as a board would.
    void injectResult(const PrintResultData& result);
    //! Delivers a document request to CmdRequestDocWin listeners, as a board would.
    void injectDocumentRequest(const DocumentSerialNumber& serial);

private:
    //! Records the command; true when it is not refused.
    bool record(const QString& command, const QVariantList& args);

    mutable std::mutex m_mutex;            // guards everything below
    QList<RecordedCommand> m_commands; //!< in arrival order
    QSet<QString> m_refused;
    bool m_fifoEmpty = true;
    int m_laserStatus = 0;
};

} // namespace Laser
