#pragma once
// What the operator page needs of the station: clients of its command
// dispatcher (each page connection is one, logged in by the page's own
// login), the reply line of a protocol command, the events a client is
// subscribed to, and the field picture of the next part. The page adds no
// check of its own to a command: the station answers as on its TCP port.
// Main thread.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace VxMark {
namespace Http {

class PageStation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    //! The station's token: the login form's answer, and the key of the sessions.
    virtual QByteArray token() const = 0;
    //! A new logged-in client of the dispatcher; a subscribed one gets its
    //! events as eventLine.
    virtual int openClient(const QString& peer, bool subscribed) = 0;
    virtual void closeClient(int client) = 0;
    //! The reply line ("OK ..." or "ERR <code> <text>") of one command line.
    virtual QString command(int client, const QString& line) = 0;
    //! PNG of the field with the document as its next part will be marked;
    //! empty with *error when there is none.
    virtual QByteArray fieldPicture(QString* error) = 0;
    //! The name the page shows for this station.
    virtual QString stationName() const = 0;

signals:
    //! An "EVT ..." line for a subscribed client.
    void eventLine(int client, const QString& line);
    //! A line for the station's log (never a secret).
    void logLine(const QString& line);
};

} // namespace Http
} // namespace VxMark
