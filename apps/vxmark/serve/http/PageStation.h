#pragma once
// What the operator page needs of the station: clients of its command
// dispatcher (each page connection is one, logged in by the page's own
// login), their reply and event lines, the last marks, and the field
// picture of the next part. The page adds no check of its own to a
// command: the station answers as on its TCP port. Main thread.
#include <QByteArray>
#include <QJsonArray>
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
    //! A new logged-in client of the dispatcher; a subscribed one also gets
    //! the station's events.
    virtual int openClient(const QString& peer, bool subscribed) = 0;
    virtual void closeClient(int client) = 0;
    //! Runs one command line; its reply line ("OK ..." or "ERR <code>
    //! <text>") comes as lineOut, at once or later (START), in order.
    virtual void command(int client, const QString& line) = 0;
    //! The last n marks, oldest first: {time, number, contents, station}.
    virtual QJsonArray recentMarks(int n) const = 0;
    //! PNG of the field with the document as its next part will be marked;
    //! empty with *error when there is none.
    virtual QByteArray fieldPicture(QString* error) = 0;
    //! The name the page shows for this station.
    virtual QString stationName() const = 0;

signals:
    //! A reply or, for a subscribed client, an "EVT ..." line.
    void lineOut(int client, const QString& line);
    //! A line for the station's log (never a secret).
    void logLine(const QString& line);
};

} // namespace Http
} // namespace VxMark
