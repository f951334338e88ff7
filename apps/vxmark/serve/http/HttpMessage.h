#pragma once
// One HTTP request as the operator page's server sees it, and the answer it
// gives. Header names are kept in lower case; the bytes on the wire are read
// and written by HttpWire only.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace VxMark {
namespace Http {

struct HttpRequest
{
    QByteArray method;  //!< "GET", "POST" ...
    QByteArray target;  //!< as sent: path with query
    QList<QPair<QByteArray, QByteArray>> headers; //!< names lower case, in order
    QByteArray body;
    bool keepAlive = false;

    //! The first header of that (lower-case) name, empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    //! The target without its query.
    QByteArray path() const;
    //! A value of the query or of an urlencoded form body, decoded.
    static QByteArray formValue(const QByteArray& encoded, const QByteArray& name);
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; //!< besides type and length
    bool keepAlive = true;

    static HttpResponse text(int status, const QByteArray& text);
    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

} // namespace Http
} // namespace VxMark
