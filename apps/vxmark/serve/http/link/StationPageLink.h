#pragma once
// The operator page on the station: each page client is a ClientSession of
// the station's StationCommands, logged in with the station's token and
// (the server's monitor) subscribed, exactly as a TCP client that sent AUTH
// and SUBSCRIBE; the page's command lines run through the same execute().
// TEST, which the line protocol lacks, is the print module's test mark.
// The field picture is drawn while no run goes, and kept for its document
// and next contents. Main thread.
#include "PageStation.h"

#include <QHash>

namespace Serve {
class ClientSession;
class StationCommands;
}

namespace VxMark {

class StationPageLink : public Http::PageStation
{
    Q_OBJECT
public:
    //! commands is not owned and outlives the link.
    StationPageLink(Serve::StationCommands* commands, const QString& token, QObject* parent = nullptr);
    ~StationPageLink() override;

    QByteArray token() const override { return m_token; }
    int openClient(const QString& peer, bool subscribed) override;
    void closeClient(int client) override;
    void command(int client, const QString& line) override;
    QJsonArray recentMarks(int n) const override;
    QByteArray fieldPicture(QString* error) override;
    QString stationName() const override;

private:
    //! The page's Test print: one test mark of the loaded document; the reply line.
    QString testPrint();

    Serve::StationCommands* m_commands;  //!< not owned
    QByteArray m_token;
    QHash<int, Serve::ClientSession*> m_clients; //!< owned
    int m_lastClient = 0;
    bool m_quiet = false;          //!< replies of the link's own AUTH and SUBSCRIBE are not the page's
    QString m_pictureKey;          //!< document and next contents of m_picture
    QByteArray m_picture;
};

} // namespace VxMark
