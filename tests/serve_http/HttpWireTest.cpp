// Requests as they arrive in pieces: complete, still partial, a WebSocket
// handshake (left for QtWebSockets), and the refusals with their status.
#include "HttpWire.h"

#include <gtest/gtest.h>

using VxMark::Http::HttpRequest;
using VxMark::Http::HttpResponse;
using VxMark::Http::HttpWire;

namespace {

// A row pairs input bytes with what the parser must make of them. Fields its expected result does
// not use stay 0 or empty and are not compared.
struct ParseRow
{
    const char* name;
    QByteArray bytes;
    HttpWire::Parse expected;
    int status;            //!< with Bad
    QByteArray path;       //!< with Complete or Header
    QByteArray body;
};

const QByteArray kGet = "GET /app.js?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nCookie: a=b\r\n\r\n";
// The body is 11 bytes, as Content-Length says. The row that cuts off four leaves "token=a", which
// must count as unfinished.
const QByteArray kPost = "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\ntoken=abcde";
const QByteArray kUpgrade = "GET /ws HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                            "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

std::vector<ParseRow> parseRows()
{
    // HalfHeader keeps 20 bytes and so ends right after "HTTP" in the request line.
    // HeaderNeverEnds has no blank line, yet it must be refused rather than ask for more, or the
    // header a sender can pile up would have no bound. BodyTooLarge carries a single body byte, so
    // the declared length alone has to bring the 413.
    return {
        {"Get", kGet, HttpWire::Parse::Complete, 0, "/app.js", ""},
        {"GetFollowedByAnother", kGet + kGet, HttpWire::Parse::Complete, 0, "/app.js", ""},
        {"HalfHeader", kGet.left(20), HttpWire::Parse::NeedMore, 0, "", ""},
        {"Empty", "", HttpWire::Parse::NeedMore, 0, "", ""},
        {"PostWithBody", kPost, HttpWire::Parse::Complete, 0, "/login", "token=abcde"},
        {"PostBodyHalfThere", kPost.left(kPost.size() - 4), HttpWire::Parse::NeedMore, 0, "", ""},
        {"WebSocketHandshake", kUpgrade, HttpWire::Parse::Header, 0, "/ws", ""},
        {"NotHttp", "HELLO vxmark\r\n\r\n", HttpWire::Parse::Bad, 400, "", ""},
        {"HeaderTooLarge", "GET / HTTP/1.1\r\nX: " + QByteArray(HttpWire::kHeaderLimit + 10, 'a') + "\r\n\r\n",
         HttpWire::Parse::Bad, 431, "", ""},
        {"HeaderNeverEnds", "GET / HTTP/1.1\r\nX: " + QByteArray(HttpWire::kHeaderLimit + 10, 'a'),
         HttpWire::Parse::Bad, 431, "", ""},
        {"BodyTooLarge", "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000\r\n\r\nx",
         HttpWire::Parse::Bad, 413, "", ""},
    };
}

class HttpWireParse : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P(HttpWireParse, ReadsOrRefuses)
{
    const ParseRow& row = GetParam();
    HttpRequest request;
    // No byte count can be -1, so a Complete row fails if the parser leaves this untouched. In the
    // same way the status of 0 matches no Bad row.
    int consumed = -1;
    int status = 0;
    QString error;
    ASSERT_EQ(HttpWire::parse(row.bytes, &request, &consumed, &status, &error), row.expected) << error.toStdString();
    if (row.expected == HttpWire::Parse::Bad) {
        EXPECT_EQ(status, row.status);
        EXPECT_FALSE(error.isEmpty());
    }
    if (row.expected == HttpWire::Parse::Complete) {
        EXPECT_EQ(request.path().toStdString(), row.path.toStdString());
        EXPECT_EQ(request.body.toStdString(), row.body.toStdString());
        // Exactly the first request is used; what follows stays for the next one.
        EXPECT_EQ(consumed, row.name == std::string("GetFollowedByAnother") ? kGet.size() : row.bytes.size());
    }
    // For a handshake only the path is compared; the body and the consumed count are left open
    // here.
    if (row.expected == HttpWire::Parse::Header) {
        EXPECT_EQ(request.path().toStdString(), row.path.toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpWireParse, ::testing::ValuesIn(parseRows()),
                         [](const ::testing::TestParamInfo<ParseRow>& row) { return std::string(row.param.name); });

TEST(HttpWire, HeadersAreLowerCaseAndQueryValuesDecoded)
{
    HttpRequest request;
    int consumed = 0, status = 0;
    QString error;
    ASSERT_EQ(HttpWire::parse(kGet, &request, &consumed, &status, &error), HttpWire::Parse::Complete);
    EXPECT_EQ(request.header("cookie").toStdString(), "a=b");
    EXPECT_EQ(request.header("host").toStdString(), "127.0.0.1:8080");
    // The plus sign must become a space before the percent codes are decoded: "x%2By+z" gives "x+y
    // z". The other way round, the decoded "+" would turn into a space too.
    EXPECT_EQ(HttpRequest::formValue("a=1&token=x%2By+z&b=", "token").toStdString(), "x+y z");
    EXPECT_TRUE(HttpRequest::formValue("a=1", "token").isEmpty());
}

TEST(HttpWire, AnswerCarriesItsLengthAndHeaders)
{
    HttpResponse r = HttpResponse::text(404, "no such page");
    r.withHeader("X-Test", "1");
    r.keepAlive = false;
    const QByteArray bytes = HttpWire::serialize(r);
    EXPECT_TRUE(bytes.startsWith("HTTP/1.1 404 Not Found\r\n")) << bytes.toStdString();
    // The text has 12 characters and the body ends with an added newline, so the length is 13. The
    // last check below sees that newline.
    EXPECT_TRUE(bytes.contains("Content-Length: 13\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("X-Test: 1\r\n"));
    EXPECT_TRUE(bytes.contains("Connection: close\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n\r\nno such page\n"));
}

} // namespace
