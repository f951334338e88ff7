/*
 * Translates between bytes and the HTTP structs with Boost.Beast. parse() keeps no state between
 * calls: the caller gathers input and passes it from the start of the request until the result is
 * no longer NeedMore, then removes the consumed bytes. serialize() goes the other way and returns
 * the whole answer as one block.
 */
#include "HttpWire.h"

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <sstream>

namespace VxMark {
namespace Http {

namespace http = boost::beast::http;

namespace {

// Connection may be a list such as "keep-alive, Upgrade", so the word is searched for in lower
// case.
bool upgradeAsked(const http::request<http::string_body>& message)
{
    const auto connection = message[http::field::connection];
    const auto upgrade = message[http::field::upgrade];
    return !upgrade.empty() && QByteArray(connection.data(), int(connection.size())).toLower().contains("upgrade");
}

void copyHeader(const http::request<http::string_body>& message, HttpRequest* request)
{
    request->method = QByteArray(message.method_string().data(), int(message.method_string().size()));
    request->target = QByteArray(message.target().data(), int(message.target().size()));
    request->headers.clear();
    for (const auto& field : message) {
        request->headers.append({QByteArray(field.name_string().data(), int(field.name_string().size())).toLower(),
                                 QByteArray(field.value().data(), int(field.value().size()))});
    }
    // Follows the HTTP version as well as the Connection header: 1.1 stays open unless told to
    // close, 1.0 the other way round.
    request->keepAlive = message.keep_alive();
}

} // namespace

// consumed is set only for Complete and Header, status and error only for Bad; NeedMore sets none
// of them.
HttpWire::Parse HttpWire::parse(const QByteArray& bytes, HttpRequest* request, int* consumed, int* status,
                                QString* error)
{
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kBodyLimit);
    // Lets one put() go on from the header into the body.
    parser.eager(true);
    std::size_t used = 0;
    boost::beast::error_code ec;
    while (!parser.is_done() && used < std::size_t(bytes.size())) {
        const std::size_t n = parser.put(boost::asio::const_buffer(bytes.constData() + used, bytes.size() - used), ec);
        used += n;
        // Input that ends early is not an error; it is cleared here so that it ends as NeedMore
        // and not as a 400.
        if (ec == http::error::need_more) {
            ec = {};
            break;
        }
        if (ec || n == 0)
            break;
    }
    if (ec) {
        *status = ec == http::error::header_limit ? 431 : ec == http::error::body_limit ? 413 : 400;
        *error = QString::fromStdString(ec.message());
        return Parse::Bad;
    }
    // Asked before is_done(), so an upgrade request is returned as Header even when it is
    // complete. The bytes after consumed are left to the caller.
    if (parser.is_header_done() && upgradeAsked(parser.get())) {
        copyHeader(parser.get(), request);
        request->body.clear();
        *consumed = int(used);
        return Parse::Header;
    }
    if (!parser.is_done()) {
        // Beast holds a header limit only once it sees the header's length; a
        // client that never ends its header is cut off here.
        if (!parser.is_header_done() && bytes.size() > kHeaderLimit) {
            *status = 431;
            *error = QStringLiteral("header fields too large");
            return Parse::Bad;
        }
        return Parse::NeedMore;
    }
    copyHeader(parser.get(), request);
    request->body = QByteArray::fromStdString(parser.get().body());
    *consumed = int(used);
    return Parse::Complete;
}

QByteArray HttpWire::serialize(const HttpResponse& response)
{
    http::response<http::string_body> message{http::int_to_status(unsigned(response.status)), 11};
    if (!response.contentType.isEmpty())
        message.set(http::field::content_type, response.contentType.toStdString());
    // insert() keeps several headers of one name, where set() would leave only the last.
    for (const auto& h : response.headers)
        message.insert(boost::beast::string_view(h.first.constData(), std::size_t(h.first.size())),
                       boost::beast::string_view(h.second.constData(), std::size_t(h.second.size())));
    message.body() = response.body.toStdString();
    message.keep_alive(response.keepAlive);
    // Sets Content-Length from the body, so the body must be in place before it.
    message.prepare_payload();
    std::ostringstream out;
    out << message;
    return QByteArray::fromStdString(out.str());
}

} // namespace Http
} // namespace VxMark
