#pragma once
// vxmark serve --http [HOST:]PORT: the operator page beside the station's
// other ports, on loopback unless a host is given. Owns the link to the
// station's commands and the page's server. Main thread.
#include "OperatorPageServer.h"
#include "StationPageLink.h"

#include <QCommandLineOption>

#include <memory>

namespace VxMark {

class OperatorPage
{
public:
    static QCommandLineOption option();
    //! Reads --http's value: "HOST:PORT", "[v6]:PORT" or "PORT" for
    //! loopback; false with the reason, naming the option and value.
    static bool readEndpoint(const QString& text, QHostAddress* address, quint16* port, QString* error);
    //! Starts the page; null with the reason.
    static std::unique_ptr<OperatorPage> start(Serve::StationCommands* commands, const QString& token,
                                               const QHostAddress& address, quint16 port, QString* error);
    QString url() const { return m_server.url(); }

private:
    OperatorPage(Serve::StationCommands* commands, const QString& token);

    StationPageLink m_link;
    Http::OperatorPageServer m_server;
};

} // namespace VxMark
