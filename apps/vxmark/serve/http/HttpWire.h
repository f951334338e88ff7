#pragma once
// The bytes of HTTP/1.1 on the wire, through Boost.Beast's parser and
// serializer: requests are parsed from what a connection has received so
// far (nothing is consumed until a whole request is there), answers are
// written out whole. No HTTP is parsed by hand anywhere else.
#include "HttpMessage.h"

#include <QString>

namespace VxMark {
namespace Http {

class HttpWire
{
public:
    static constexpr int kHeaderLimit = 8 * 1024; //!< bytes of request line and headers
    static constexpr int kBodyLimit = 16 * 1024;  //!< bytes of a request body (the login form)

    enum class Parse {
        NeedMore,   //!< the request is not complete yet
        Header,     //!< the header is complete and announces an upgrade: the body is not read
        Complete,   //!< a whole request; *consumed bytes of it
        Bad,        //!< not HTTP, or beyond a limit: *status says which answer
    };

    //! Parses the first request in bytes. With Bad, *status is 400, 413 or
    //! 431 and *error says why.
    static Parse parse(const QByteArray& bytes, HttpRequest* request, int* consumed, int* status, QString* error);
    //! The whole answer as bytes (status line, headers with the length, body).
    static QByteArray serialize(const HttpResponse& response);
};

} // namespace Http
} // namespace VxMark
