/*
 * Reads the --http value, then builds the link to the station's commands and the server on top of
 * it, and starts listening. A page is handed out only once it listens; otherwise the caller gets
 * null and the reason.
 */
#include "OperatorPage.h"

#include "core/ConsoleSingleton.h"

namespace VxMark {

QCommandLineOption OperatorPage::option()
{
    return QCommandLineOption(QStringLiteral("http"),
                              QStringLiteral("Serve the operator page (a browser at the station) on HOST:PORT, or "
                                             "on loopback with a port only; port 0 picks a free one."),
                              QStringLiteral("HOST:PORT"));
}

// The server keeps a pointer to the link, so the link must be declared first: it is built before
// the server and destroyed after it.
OperatorPage::OperatorPage(Serve::StationCommands* commands, const QString& token)
    : m_link(commands, token)
    , m_server(&m_link)
{
    QObject::connect(&m_link, &Http::PageStation::logLine, [](const QString& line) {
        Core::ConsoleSingleton::instance()->log("Station:: %s", qPrintable(line));
    });
}

bool OperatorPage::readEndpoint(const QString& text, QHostAddress* address, quint16* port, QString* error)
{
    // The last colon splits off the port, so "[::1]:8080" gives "[::1]" and 8080. Without a colon
    // the index is -1 and mid(0) takes the whole text as the port.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? QStringLiteral("127.0.0.1") : text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const int number = text.mid(colon + 1).toInt(&ok);
    *address = QHostAddress(host);
    // ":8080" is refused as well, since an empty host makes a null address. *port is written only
    // on success, *address in both cases.
    if (!ok || number < 0 || number > 65535 || address->isNull()) {
        *error = QStringLiteral("--http wants HOST:PORT with an IP address and a port 0 to 65535, or a port, not '%1'")
                     .arg(text);
        return false;
    }
    *port = quint16(number);
    return true;
}

std::unique_ptr<OperatorPage> OperatorPage::start(Serve::StationCommands* commands, const QString& token,
                                                  const QHostAddress& address, quint16 port, QString* error)
{
    if (token.isEmpty()) {
        *error = QStringLiteral("the operator page needs the station token");
        return nullptr;
    }
    std::unique_ptr<OperatorPage> page(new OperatorPage(commands, token));
    if (!page->m_server.listen(address, port, error))
        return nullptr;
    if (!address.isLoopback())
        Core::ConsoleSingleton::instance()->warning(
            "Station:: the operator page on %s beyond loopback; it logs in with the station token only",
            qPrintable(page->url()));
    return page;
}

} // namespace VxMark
