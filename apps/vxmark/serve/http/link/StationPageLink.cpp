#include "StationPageLink.h"

#include "FieldPicture.h"
#include "serve/Station.h"
#include "serve/StationCommands.h"

#include "app/Application.h"
#include "laser/LaserConfig.h"
#include "print/terminal/PrintTerminal.h"

#include <QJsonObject>

namespace VxMark {

StationPageLink::StationPageLink(Serve::StationCommands* commands, const QString& token, QObject* parent)
    : Http::PageStation(parent)
    , m_commands(commands)
    , m_token(token.toUtf8())
{
}

StationPageLink::~StationPageLink()
{
    for (Serve::ClientSession* session : qAsConst(m_clients)) {
        m_commands->forget(session);
        delete session;
    }
}

int StationPageLink::openClient(const QString& peer, bool subscribed)
{
    const int id = ++m_lastClient;
    auto* session = new Serve::ClientSession(peer);
    m_clients.insert(id, session);
    // The subscribed client is the page's monitor: its STATUS after every
    // event is the page refreshing itself, not an operator's command.
    session->setLogCommands(!subscribed);
    connect(session, &Serve::ClientSession::lineOut, this, [this, id](const QString& line) {
        if (!m_quiet)
            emit lineOut(id, line);
    });
    m_quiet = true;
    m_commands->execute(session, "AUTH " + m_token);
    if (subscribed)
        m_commands->execute(session, "SUBSCRIBE");
    m_quiet = false;
    return id;
}

void StationPageLink::closeClient(int client)
{
    Serve::ClientSession* session = m_clients.take(client);
    if (!session)
        return;
    m_commands->forget(session);
    session->disconnect(this);
    session->deleteLater(); // a START answer may still hold it (guarded)
}

void StationPageLink::command(int client, const QString& line)
{
    Serve::ClientSession* session = m_clients.value(client);
    if (!session)
        return;
    if (line.section(QLatin1Char(' '), 0, 0).toUpper() == QLatin1String("TEST")) {
        emit lineOut(client, testPrint());
        return;
    }
    m_commands->execute(session, line.toUtf8());
}

QString StationPageLink::testPrint()
{
    // The line protocol has no test print: the print module's own test
    // mark of the loaded document, refused by it during a run or the
    // preview; nothing is counted, recorded or advanced.
    Serve::Station* station = m_commands->station();
    Doc::Document* document = App::Application::instance().activateDocument();
    if (station->isMarking())
        return Serve::StationCommands::errorLine(Serve::CodeBusy, QStringLiteral("a run is going; test print between runs"));
    if (station->status().document.isEmpty() || !document)
        return Serve::StationCommands::errorLine(Serve::CodeNoDocument, QStringLiteral("no document loaded"));
    emit logLine(QStringLiteral("page: test print of %1").arg(station->status().document));
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    if (!terminal->printTestDocument(document))
        return Serve::StationCommands::errorLine(
            Serve::CodeNotAvailable, QStringLiteral("the test mark was refused (a run, the preview or another test "
                                                    "mark, a board refusal, or nothing to mark inside the field)"));
    if (!terminal->lastTestMarkFinished())
        return Serve::StationCommands::errorLine(
            Serve::CodeNotAvailable, QStringLiteral("the board did not report the test mark within the test-print "
                                                    "time limit; marking switched off"));
    return QStringLiteral("OK test mark made");
}

QJsonArray StationPageLink::recentMarks(int n) const
{
    QJsonArray marks;
    for (const Serve::StationMark& m : m_commands->station()->recentMarks(n)) {
        marks.append(QJsonObject{{QStringLiteral("time"), m.time.toUTC().toString(Qt::ISODateWithMs)},
                                 {QStringLiteral("number"), m.number},
                                 {QStringLiteral("contents"), m.contents},
                                 {QStringLiteral("station"), m.station}});
    }
    return marks;
}

QString StationPageLink::stationName() const
{
    return m_commands->station()->name();
}

QByteArray StationPageLink::fieldPicture(QString* error)
{
    Serve::Station* station = m_commands->station();
    const Serve::StationStatus status = station->status();
    if (status.document.isEmpty()) {
        *error = QStringLiteral("no document loaded");
        return QByteArray();
    }
    const QString key = status.document + QLatin1Char('\n') + status.nextContents
                        + QStringLiteral("\n%1 %2 %3").arg(status.offsetX).arg(status.offsetY).arg(status.angle);
    // The encoder takes the print module for its call: never during a run.
    // Nor is the document model drawn instead: during a run it keeps the
    // content of the run's start (the print module advances its own
    // copies), and SET and OFFSET wait for the run's end, so the picture
    // drawn before the run is the one the run marks, the next part's
    // advancing contents beside it.
    if (key == m_pictureKey || station->isMarking()) {
        if (m_picture.isEmpty())
            *error = QStringLiteral("no picture while marking");
        return m_picture;
    }
    m_picture = FieldPicture::png(App::Application::instance().activateDocument(),
                                  Laser::LaserConfig::instance()->laserCalibParams().region(),
                                  QPointF(status.offsetX, status.offsetY), status.angle, error);
    m_pictureKey = m_picture.isEmpty() ? QString() : key;
    return m_picture;
}

} // namespace VxMark
