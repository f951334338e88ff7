/*
 * Lookup and building helpers for requests and answers that are already parsed or not yet written.
 * They work on the stored bytes and report an absent item as empty.
 */
#include "HttpMessage.h"

namespace VxMark {
namespace Http {

// Compares bytes exactly: "host" finds the header, "Host" does not.
QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first == name)
            return h.second;
    }
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first == name)
            return true;
    }
    return false;
}

QByteArray HttpRequest::path() const
{
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray HttpRequest::formValue(const QByteArray& encoded, const QByteArray& name)
{
    for (const QByteArray& pair : encoded.split('&')) {
        const int eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (key != name)
            continue;
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Must come before the percent decoding: "1+2%2B3" becomes "1 2+3", while the other order
        // would turn the encoded plus into a space too.
        value.replace('+', ' ');
        return QByteArray::fromPercentEncoding(value);
    }
    return QByteArray();
}

HttpResponse HttpResponse::text(int status, const QByteArray& text)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = text + '\n';
    return r;
}

HttpResponse& HttpResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    // Appends without replacing, so a name given twice is sent twice.
    headers.append({name, value});
    return *this;
}

} // namespace Http
} // namespace VxMark
