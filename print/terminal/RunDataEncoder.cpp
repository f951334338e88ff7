#include "print/terminal/RunDataEncoder.h"

#include "print/data/PrintDataManager.h"
#include "print/document/ObjectGroupPrintWatcher.h"
#include "print/document/PrintDocument.h"

#include "laser/Board.h"
#include "laser/CmdExecuteWin.h"
#include "laser/FlatPieceCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace Print {

namespace {

constexpr int kRefillTimeoutMs = 30000; // a refill that takes longer means a stuck generator

// Takes every command, marks nothing, and is always ready for more data:
// the supplier's questions get the answers of a board that marked each
// piece at once.
class OfflineBoard : public Laser::Board
{
public:
    QString name() const override { return QStringLiteral("offline"); }
    bool sendDocument(const QByteArray&, Laser::DocumentSerialNumber* serial) override
    {
        // Accepting a piece moves the serial number on by one when the caller passes one.
        if (serial)
            serial->setIndex(serial->index() + 1);
        return true;
    }
    bool switchMark(int, bool) override { return true; }
    bool setPrintCount(const Laser::PrintCountParams&) override { return true; }
    bool setPrintMode(const Laser::PrintModeParams&) override { return true; }
    bool ioConfig(const Laser::IOConfigParams&) override { return true; }
    bool laserCalibrate(const Laser::LaserCalibratParams&) override { return true; }
    bool infraredCalibrate(const Laser::InfraredCalibParams&) override { return true; }
    bool laserParams(const Laser::LaserDriverParams&) override { return true; }
    bool analogSpecProcess(const Laser::LaserSpecProcessData&) override { return true; }
    bool infraredPreview(const Laser::InfraredPreviewData&) override { return true; }
    bool redSingleWalk(const Laser::InfraredMoveParams&) override { return true; }
    bool outputLaserReady(int) override { return true; }
    // An empty queue is what keeps the supplier from waiting for marks that never happen.
    bool printFifoEmpty() override { return true; }
    void clearPrintData() override {}
    int queryLaserStatus() override { return 0; }
};

// The offline board and the split groups for the time of one encoding.
class EncodingScope
{
public:
    explicit EncodingScope(Doc::Document* document)
        : m_document(document)
    {
        // The board is set for all users of CmdExecuteWin, so other commands sent during the
        // encoding end here too.
        Laser::CmdExecuteWin::setBoard(&m_board);
        ObjectGroupPrintWatcher::splitObjectGroups(m_document);
    }
    ~EncodingScope()
    {
        // Undone in reverse order; the board is withdrawn in the destructor body, before the
        // member it points to is destroyed.
        ObjectGroupPrintWatcher::restoreObjectGroups(m_document);
        Laser::CmdExecuteWin::setBoard(nullptr);
    }
    EncodingScope(const EncodingScope&) = delete;
    EncodingScope& operator=(const EncodingScope&) = delete;

private:
    Doc::Document* m_document;
    OfflineBoard m_board;
};

//! Asks as the board does after taking a piece, until the supplier has the
//! next one ready; the refill runs in this thread's event loop.
bool waitForNextPiece(PrintDataManager& manager, const Laser::DocumentSerialNumber& serial)
{
    QElapsedTimer timer;
    timer.start();
    while (!manager.requestDocument(serial)) {
        if (timer.elapsed() > kRefillTimeoutMs)
            return false;
        // Handling events is what lets the refill advance; the short sleep after it keeps the loop
        // from using a whole core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    return true;
}

PrintErr::Err fail(PrintErr::Err code, const QString& text, QString* error)
{
    if (error)
        *error = text;
    return code;
}

} // namespace

// Writes error only on failure. A sink that returns false ends the encoding early, which is not an
// error; with copies below 1 no piece is produced and the result is NoErr.
PrintErr::Err RunDataEncoder::encode(Doc::Document* document, const Options& options, const PieceSink& sink,
                                     QString* error)
{
    if (!document)
        return fail(PrintErr::NoPrintObject, QStringLiteral("no document"), error);
    // Declared before the manager so that it is destroyed after it: the manager still finds the
    // offline board and the split groups while it is torn down.
    EncodingScope scope(document);
    auto* printDocument = new PrintDocument(document, 0);
    printDocument->setMaxPointCount(options.pointLimit);
    if (!printDocument->hasEntities()) {
        // Not handed over yet, so it is deleted here; after setPrintDocument() it belongs to the
        // manager.
        delete printDocument;
        return fail(PrintErr::NoPrintObject, QStringLiteral("nothing to print"), error);
    }
    PrintDataManager manager;
    manager.setPrintDocument(printDocument); // taken over
    if (manager.currentData().isEmpty())
        return fail(PrintErr::NoPrintData, QStringLiteral("nothing to print"), error);
    Laser::DocumentSerialNumber serial = manager.documentSerialNumber();
    manager.beginFeeding();

    int index = 0;
    // The manager already holds the first piece, so only later ones are waited for, including the
    // first of each further copy. Two copies of three pieces give six sink calls and five waits.
    bool firstPiece = true;
    for (int copy = 1; copy <= options.copies; ++copy) {
        for (;;) {
            if (!firstPiece && !waitForNextPiece(manager, serial))
                return fail(PrintErr::NoPrintData, QStringLiteral("no further piece after piece %1").arg(index), error);
            firstPiece = false;
            const QByteArray piece = manager.currentData();
            const Laser::FlatPieceCheck check(piece);
            if (!check.isValid())
                return fail(PrintErr::NoPrintData,
                            QStringLiteral("piece %1 is not valid flat data: %2").arg(index + 1).arg(check.error()),
                            error);
            // Checked before the sink is called, so a piece outside the field is never passed on.
            if (manager.isBeyondField())
                return fail(PrintErr::PrintRegionErr,
                            QStringLiteral("piece %1 holds a record outside the field").arg(index + 1), error);
            ++index;
            if (!sink(piece, copy))
                return PrintErr::NoErr;
            serial = serial.next(); // as the board does when it takes a piece
            if (check.isDocumentEnd())
                break;
        }
        // The variable data advances only between copies; after the last one it stays where it is.
        if (copy < options.copies && !manager.nextDocument())
            return fail(PrintErr::UpdateNextErr,
                        QStringLiteral("the variable data cannot advance after copy %1").arg(copy), error);
    }
    manager.clearSupplyer();
    return PrintErr::NoErr;
}

} // namespace Print
