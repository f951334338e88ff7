/*
 * Turns one received line into a command on the station and a line of reply, and passes the
 * station's signals on as EVT lines. execute() checks and decodes the bytes, splits off the
 * command word and hands it to run(), which answers with text, or with an empty string when the
 * reply comes later through a callback. Login, wrong-token count, subscription and the wish to
 * close are kept as flags on the ClientSession, so one StationCommands serves several clients.
 * Station signals go through publish() to the event signal and then to the subscribed sessions.
 */
#include "StationCommands.h"

#include "Station.h"

#include "core/ConsoleSingleton.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextCodec>

#include <cmath>

namespace Serve {

namespace {

Core::ConsoleSingleton* console()
{
    return Core::ConsoleSingleton::instance();
}

//! Compares without an early exit, so that the time taken tells nothing of the token.
bool sameSecret(const QByteArray& given, const QByteArray& secret)
{
    if (secret.isEmpty())
        return false; // no token, no access
    // A length difference is noted before the loop because the index into the secret wraps round:
    // with the secret "ab", a given "abab" matches at each position and is refused only by this 1.
    unsigned char diff = given.size() == secret.size() ? 0 : 1;
    // Runs over the length of the given text, not the secret's. The modulo needs a secret that is
    // not empty, which the check above ensures.
    for (int i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given.at(i) ^ secret.at(i % secret.size()));
    return diff == 0;
}

//! The first word of text (a quoted word may hold spaces) and the rest.
bool takeWord(QString* text, QString* word)
{
    // On blank text or a missing closing quote the result is false and both outputs keep their old
    // values.
    const QString t = text->trimmed();
    if (t.isEmpty())
        return false;
    if (t.startsWith(QLatin1Char('"'))) {
        QString out;
        for (int i = 1; i < t.size(); ++i) {
            const QChar c = t.at(i);
            // Inside quotes a backslash takes the next character as it is, which undoes the
            // escapes of quoted(): "a\"b" gives a"b.
            if (c == QLatin1Char('\\') && i + 1 < t.size()) {
                out += t.at(++i);
            } else if (c == QLatin1Char('"')) {
                *word = out;
                *text = t.mid(i + 1);
                return true;
            } else {
                out += c;
            }
        }
        return false; // no closing quote
    }
    const int space = t.indexOf(QLatin1Char(' '));
    *word = space < 0 ? t : t.left(space);
    *text = space < 0 ? QString() : t.mid(space + 1);
    return true;
}

bool readNumber(const QString& word, double* value)
{
    bool ok = false;
    *value = word.toDouble(&ok); // the C locale: a point, never a comma
    return ok && std::isfinite(*value);
}

QString boolText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

StationCommands::StationCommands(Station* station, const QString& token, QObject* parent)
    : QObject(parent)
    , m_station(station)
    , m_token(token)
{
    connect(station, &Station::marked, this, [this](int n, const QString& contents) {
        // simplified() turns line breaks and runs of spaces in the contents into single spaces, so
        // an event stays one line. The contents are filled in last, so a "%1" within them is not
        // replaced.
        publish(QStringLiteral("EVT MARKED %1 %2").arg(n).arg(contents).simplified());
    });
    connect(station, &Station::stateChanged, this,
            [this](const QString& state) { publish(QStringLiteral("EVT STATE ") + state); });
    connect(station, &Station::errorRaised, this, [this](int code, const QString& text) {
        publish(QStringLiteral("EVT ERROR %1 %2").arg(code).arg(text).simplified());
    });
}

QString StationCommands::hello()
{
    return QStringLiteral("HELLO vxmark %1 %2").arg(QCoreApplication::applicationVersion()).arg(ProtocolVersion);
}

QString StationCommands::errorLine(int code, const QString& text)
{
    // A run of line breaks becomes one space, since a break inside the text would end the reply
    // early for a client reading by lines.
    return QStringLiteral("ERR %1 %2").arg(code).arg(QString(text).replace(QRegularExpression(QStringLiteral("[\\r\\n]+")),
                                                                           QStringLiteral(" ")));
}

QString StationCommands::quoted(const QString& text)
{
    // Escapes quotes and backslashes so that takeWord() can read the text back. Line breaks do not
    // survive: each becomes a space, so CR LF gives two.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += (c == QLatin1Char('\n') || c == QLatin1Char('\r')) ? QLatin1Char(' ') : c;
    }
    return out + QLatin1Char('"');
}

void StationCommands::forget(ClientSession* session)
{
    m_subscribers.removeAll(session);
}

void StationCommands::publish(const QString& line)
{
    emit event(line);
    // The index moves on only when nothing was removed. Entries whose session is gone read as null
    // and are dropped here, so a session destroyed without forget() does no harm.
    for (int i = 0; i < m_subscribers.size();) {
        if (!m_subscribers.at(i)) {
            m_subscribers.removeAt(i);
            continue;
        }
        m_subscribers.at(i)->send(line);
        ++i;
    }
}

void StationCommands::execute(ClientSession* session, const QByteArray& raw)
{
    QByteArray bytes = raw;
    // Clients may end their lines with CR LF or LF alone.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString line = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // invalidChars counts malformed bytes, remainingChars a sequence cut off at the end, such as a
    // last lone byte 0xC3. A zero byte is valid UTF-8 and needs its own test.
    if (state.invalidChars > 0 || state.remainingChars > 0 || bytes.contains('\0')) {
        console()->log("Station:: %s: a line of %d bytes that is not UTF-8", qPrintable(session->peer()), bytes.size());
        session->send(errorLine(CodeNotUtf8, QStringLiteral("the line is not UTF-8 text")));
        return;
    }
    QString arguments = line;
    QString command;
    if (!takeWord(&arguments, &command))
        return; // an empty line
    command = command.toUpper();
    arguments = arguments.trimmed();
    // One line per command in the log; the token never. A poll logs once:
    // eight clients polling STATUS would write thousands of lines a second
    // and hold up the replies while the log is written.
    const bool poll = command == QLatin1String("STATUS") && session->m_statusCount++ > 0;
    // The first STATUS of a session is still logged, because the counter is compared before it
    // goes up: 0 > 0 is false, 1 > 0 is true.
    if (session->logsCommands() && !poll)
        console()->log("Station:: %s: %s", qPrintable(session->peer()),
                   qPrintable(command == QLatin1String("AUTH") ? QStringLiteral("AUTH ***") : line.left(200)));
    const QString reply = run(session, command, arguments);
    if (!reply.isEmpty())
        session->send(reply);
}

QString StationCommands::run(ClientSession* session, const QString& command, const QString& arguments)
{
    if (command == QLatin1String("HELLO"))
        return QStringLiteral("OK ") + hello().mid(6);
    if (command == QLatin1String("QUIT")) {
        // Only a flag: execute() sends the reply after this returns, so the connection has to stay
        // open until then.
        session->m_close = true;
        return QStringLiteral("OK bye");
    }
    if (command == QLatin1String("AUTH")) {
        if (sameSecret(arguments.toUtf8(), m_token.toUtf8())) {
            session->m_authenticated = true;
            return QStringLiteral("OK authenticated");
        }
        // Counts over the whole session; a right token in between does not set it back.
        ++session->m_badTokens;
        console()->warning("Station:: %s: a wrong token (%d)", qPrintable(session->peer()), session->m_badTokens);
        if (session->m_badTokens >= MaxBadTokens) {
            session->m_close = true;
            return errorLine(CodeBadToken, QStringLiteral("wrong token; %1 wrong tokens close the connection").arg(MaxBadTokens));
        }
        return errorLine(CodeBadToken, QStringLiteral("wrong token"));
    }
    // A name listed here needs its own branch below. UNSUBSCRIBE has none and is what remains at
    // the end, so a listed name without a branch would unsubscribe the client.
    static const QStringList known{QStringLiteral("LOAD"),    QStringLiteral("SET"),       QStringLiteral("OFFSET"),
                                   QStringLiteral("START"),   QStringLiteral("STOP"),      QStringLiteral("TRIGGER"),
                                   QStringLiteral("STATUS"),  QStringLiteral("FIND"),      QStringLiteral("SUBSCRIBE"),
                                   QStringLiteral("UNSUBSCRIBE"), QStringLiteral("ACK")};
    // Tested before the login, so an unknown command gets 400 even without AUTH. Both texts go
    // into one arg() call, which keeps a "%2" typed by the client from being replaced.
    if (!known.contains(command))
        return errorLine(CodeSyntax, QStringLiteral("unknown command '%1' (commands: HELLO, AUTH, %2, QUIT)")
                                         .arg(command.left(40), known.join(QStringLiteral(", "))));
    if (!session->m_authenticated)
        return errorLine(CodeAuthRequired, QStringLiteral("AUTH <token> first; the token is in the station's home"));

    auto answer = [](const StationError& error, const QString& ok) {
        return error.ok() ? ok : errorLine(error.code, error.text);
    };
    if (command == QLatin1String("LOAD")) {
        if (arguments.isEmpty())
            return errorLine(CodeSyntax, QStringLiteral("LOAD <document of the jobs folder>"));
        // Loaded in a statement of its own: C++ does not fix the order in which arguments are
        // evaluated, so within one call status() could be read before the load and name the
        // previous document.
        const StationError loaded = m_station->load(arguments);
        return answer(loaded, QStringLiteral("OK loaded ") + quoted(m_station->status().document));
    }
    if (command == QLatin1String("SET")) {
        QString rest = arguments;
        QString entity;
        if (!takeWord(&rest, &entity))
            return errorLine(CodeSyntax, QStringLiteral("SET <entity name or id> <text>"));
        // After a quoted entity the rest still begins with the separating space: "top line" A7
        // leaves " A7", and the text set is "A7".
        const QString text = rest.startsWith(QLatin1Char(' ')) ? rest.mid(1) : rest;
        return answer(m_station->setText(entity, text), QStringLiteral("OK set ") + quoted(entity));
    }
    if (command == QLatin1String("OFFSET")) {
        const QStringList words = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        double v[3] = {0.0, 0.0, 0.0};
        if (words.size() != 3 || !readNumber(words.at(0), &v[0]) || !readNumber(words.at(1), &v[1])
            || !readNumber(words.at(2), &v[2]))
            return errorLine(CodeSyntax, QStringLiteral("OFFSET <x mm> <y mm> <angle degrees>, not '%1'").arg(arguments.left(80)));
        return answer(m_station->setOffset(v[0], v[1], v[2]),
                      QStringLiteral("OK offset %1 %2 %3").arg(v[0]).arg(v[1]).arg(v[2]));
    }
    if (command == QLatin1String("START")) {
        // -1 stands for no count given and leaves the choice to the document's print count. It
        // cannot be typed: "START 0" runs until stopped, "START -1" is refused.
        int count = -1;
        if (!arguments.isEmpty()) {
            bool ok = false;
            count = arguments.toInt(&ok);
            if (!ok || count < 0)
                return errorLine(CodeSyntax, QStringLiteral("START [count], count a whole number from 0 (until "
                                                            "stopped), not '%1'")
                                                 .arg(arguments.left(40)));
        }
        // The answer to a refused start can arrive after this call has returned and the client has
        // gone; the QPointer is then null and the answer is dropped.
        QPointer<ClientSession> client(session);
        m_station->start(count, [client, this](const StationError& error) {
            if (!client)
                return;
            // Read when the answer arrives, so that the reply gives the run's total and not the -1
            // of a START without count.
            const StationStatus s = m_station->status();
            client->send(error.ok() ? QStringLiteral("OK started %1").arg(s.total) : errorLine(error.code, error.text));
        });
        return QString(); // the answer sends it
    }
    if (command == QLatin1String("STOP"))
        return answer(m_station->stop(), QStringLiteral("OK stopping"));
    if (command == QLatin1String("TRIGGER"))
        return answer(m_station->trigger(), QStringLiteral("OK triggered"));
    if (command == QLatin1String("STATUS"))
        return status();
    if (command == QLatin1String("ACK"))
        return answer(m_station->acknowledge(), QStringLiteral("OK acknowledged"));
    if (command == QLatin1String("FIND")) {
        if (arguments.isEmpty())
            return errorLine(CodeSyntax, QStringLiteral("FIND <content>"));
        // The content is the whole rest of the line, spaces included; quotes are not taken off as
        // they are for the entity of SET.
        return find(arguments);
    }
    if (command == QLatin1String("SUBSCRIBE")) {
        // A repeated SUBSCRIBE adds no second entry, which would send the client its events twice.
        if (!session->m_subscribed)
            m_subscribers.append(session);
        session->m_subscribed = true;
        return QStringLiteral("OK subscribed");
    }
    // UNSUBSCRIBE
    session->m_subscribed = false;
    m_subscribers.removeAll(session);
    return QStringLiteral("OK unsubscribed");
}

QString StationCommands::status() const
{
    const StationStatus s = m_station->status();
    // The free texts come last and quoted, as they may hold spaces. They share one arg() call, so
    // a document path containing "%9" is not mistaken for a placeholder.
    return QStringLiteral("OK STATUS state=%1 done=%2 total=%3 laser=%4 rate=%5 error=%6 job=%7 document=%8 next=%9 "
                          "errortext=%10")
        .arg(s.state)
        .arg(s.done)
        .arg(s.total)
        .arg(boolText(s.laserReady))
        .arg(s.marksPerMinute, 0, 'f', 1)
        .arg(s.lastErrorCode)
        .arg(s.jobNumber)
        .arg(quoted(s.document), quoted(s.nextContents), quoted(s.lastErrorText));
}

QString StationCommands::find(const QString& content) const
{
    StationError error;
    const QList<StationHit> hits = m_station->find(content, &error);
    if (!error.ok())
        return errorLine(error.code, error.text);
    // Finding nothing is a success with the count 0, not an error.
    if (hits.isEmpty())
        return QStringLiteral("OK FOUND 0");
    // Only the count and the two end rows are sent, in the order the station returns them; with a
    // single hit, first and last are the same row.
    const StationHit& first = hits.first();
    const StationHit& last = hits.last();
    return QStringLiteral("OK FOUND %1 first=%2 last=%3")
        .arg(hits.size())
        .arg(quoted(first.date + QLatin1Char(' ') + first.time), quoted(last.date + QLatin1Char(' ') + last.time));
}

} // namespace Serve
