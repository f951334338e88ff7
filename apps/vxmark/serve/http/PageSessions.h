#pragma once
// Logins of the operator page. The station's token logs in once (the login
// form); the browser then holds a session cookie: a random id with its
// issue time, signed with a key drawn from the token. The cookie is never
// the token, reveals nothing of it, and stays valid over a restart of the
// station (same token) for kLifetimeSecs, so a page reconnects without a
// new login. A logout revokes its id until the station stops. Main thread.
#include "HttpMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>

namespace VxMark {
namespace Http {

class PageSessions
{
public:
    static constexpr qint64 kLifetimeSecs = 12 * 3600; //!< one shift and more
    static const QByteArray kCookieName;

    explicit PageSessions(const QByteArray& token);

    //! The token given in the login form is the station's (compared in constant time).
    bool tokenMatches(const QByteArray& given) const;
    //! A new session id for the cookie.
    QByteArray create(const QDateTime& now = QDateTime::currentDateTimeUtc());
    //! The id is ours, not expired and not logged out.
    bool valid(const QByteArray& id, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    void revoke(const QByteArray& id);

    //! The session id of the request's cookie header, empty when none.
    static QByteArray sessionOf(const HttpRequest& request);
    //! The Set-Cookie value that logs in (HttpOnly, SameSite=Strict), or out with an empty id.
    static QByteArray cookieHeader(const QByteArray& id);
    //! The request comes from a page of this server: its Origin names the
    //! same scheme, host and port as its Host header. A request without
    //! Origin is not.
    static bool sameOrigin(const HttpRequest& request);

private:
    QByteArray signature(const QByteArray& payload) const;

    QByteArray m_tokenHash; //!< SHA-256 of the token
    QByteArray m_key;       //!< signing key, drawn from the token
    QSet<QByteArray> m_revoked;
};

} // namespace Http
} // namespace VxMark
