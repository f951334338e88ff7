/*
 * Issues and checks session ids that carry their own proof, so no list of live sessions is kept.
 * create() joins a random part and the issue time and signs them; valid() recomputes the signature
 * and then checks the age. The only state that changes is the set of revoked ids. The remaining
 * functions move an id in and out of cookies and compare a request's origin with its host.
 */
#include "PageSessions.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace VxMark {
namespace Http {

const QByteArray PageSessions::kCookieName = QByteArrayLiteral("vxmark_session");

namespace {

// 24 bytes fill six whole 32-bit words for the generator and give 32 base64 characters without
// padding.
constexpr int kNonceBytes = 24;
// This alphabet has no dot, semicolon or equals sign, so the dots in an id are always separators.
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Looks at every byte even after a difference, so the time taken does not show where it lies.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

// The prefix makes the signing key differ from the stored token hash. A new token means a new key,
// which ends all earlier sessions.
PageSessions::PageSessions(const QByteArray& token)
    : m_tokenHash(sha256(token))
    , m_key(sha256(QByteArrayLiteral("vxmark operator page session\n") + token))
{
}

// Comparing hashes gives both sides 32 bytes, whatever the length of the input.
bool PageSessions::tokenMatches(const QByteArray& given) const
{
    return !given.isEmpty() && sameBytes(sha256(given), m_tokenHash);
}

QByteArray PageSessions::signature(const QByteArray& payload) const
{
    return QMessageAuthenticationCode::hash(payload, m_key, QCryptographicHash::Sha256).toBase64(kBase64);
}

QByteArray PageSessions::create(const QDateTime& now)
{
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(nonce.data()),
                                         reinterpret_cast<quint32*>(nonce.data() + kNonceBytes));
    const QByteArray payload = nonce.toBase64(kBase64) + '.' + QByteArray::number(now.toSecsSinceEpoch());
    // The result is random part, seconds and signature joined by dots: 32 characters, currently 10
    // digits, and 43 characters.
    return payload + '.' + signature(payload);
}

bool PageSessions::valid(const QByteArray& id, const QDateTime& now) const
{
    const int dot = id.lastIndexOf('.');
    // Covers an id without a dot (-1) and one with nothing before it (0).
    if (dot <= 0 || m_revoked.contains(id))
        return false;
    const QByteArray payload = id.left(dot);
    if (!sameBytes(signature(payload), id.mid(dot + 1)))
        return false;
    bool ok = false;
    // The time is read only after the signature has matched, so it is the one create() wrote.
    const qint64 issued = payload.mid(payload.indexOf('.') + 1).toLongLong(&ok);
    const qint64 age = now.toSecsSinceEpoch() - issued;
    // An id may seem up to 60 seconds from the future, which allows for a clock set back slightly;
    // 43200 seconds is the last valid age.
    return ok && age >= -60 && age <= kLifetimeSecs;
}

void PageSessions::revoke(const QByteArray& id)
{
    if (!id.isEmpty())
        m_revoked.insert(id);
}

QByteArray PageSessions::sessionOf(const HttpRequest& request)
{
    for (const auto& h : request.headers) {
        if (h.first != "cookie")
            continue;
        for (QByteArray part : h.second.split(';')) {
            part = part.trimmed();
            // The equals sign belongs to the match, so a cookie named vxmark_session2 is not
            // taken. The first match wins.
            if (part.startsWith(kCookieName + '='))
                return part.mid(kCookieName.size() + 1);
        }
    }
    return QByteArray();
}

QByteArray PageSessions::cookieHeader(const QByteArray& id)
{
    QByteArray value = kCookieName + '=' + id + "; Path=/; HttpOnly; SameSite=Strict";
    // Max-Age=0 makes the browser drop the cookie at once.
    if (id.isEmpty())
        value += "; Max-Age=0";
    return value;
}

bool PageSessions::sameOrigin(const HttpRequest& request)
{
    const QByteArray origin = request.header("origin").toLower();
    const QByteArray host = request.header("host").toLower();
    return !host.isEmpty() && origin == "http://" + host;
}

} // namespace Http
} // namespace VxMark
