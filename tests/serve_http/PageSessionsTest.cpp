// The login of the page: which cookies are a session and which requests
// come from the station's own page.
#include "PageSessions.h"

#include <gtest/gtest.h>

using VxMark::Http::HttpRequest;
using VxMark::Http::PageSessions;

namespace {

// The token needs more than eight characters, because the tests below cut it to prefixes and to
// one character less.
const QByteArray kToken = "0123456789abcdef0123456789abcdef";
// One fixed instant is passed to both create() and valid(), so no result depends on the clock of
// the machine.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// The cookie is a function because most rows need the PageSessions object under test to make the
// id, and that object exists only once the test runs.
struct SessionRow
{
    const char* name;
    std::function<QByteArray(PageSessions&)> cookie; //!< what the browser sends
    QDateTime at;                                    //!< when it is checked
    bool valid;
};

std::vector<SessionRow> sessionRows()
{
    const auto fresh = [](PageSessions& s) { return s.create(kNow); };
    // The lifetime is inclusive: an id is still valid at exactly kLifetimeSecs and refused one
    // second later. SignatureChanged turns the last character but one into 'A', or into 'B' if it
    // is 'A' already, so the id is sure to differ.
    return {
        {"Fresh", fresh, kNow, true},
        {"EndOfLifetime", fresh, kNow.addSecs(PageSessions::kLifetimeSecs), true},
        {"Expired", fresh, kNow.addSecs(PageSessions::kLifetimeSecs + 1), false},
        {"SignatureChanged", [](PageSessions& s) { QByteArray id = s.create(kNow); id[id.size() - 2] = id.at(id.size() - 2) == 'A' ? 'B' : 'A'; return id; }, kNow, false},
        {"IssueTimeMovedOn", [](PageSessions& s) {
             QByteArray id = s.create(kNow);
             // An id has three parts split by dots, with the issue time in seconds in the middle.
             // Moving it on by 3600 and checking at kLifetimeSecs + 10 gives an apparent age of
             // kLifetimeSecs - 3590, so the age alone would not refuse it; the signature has to
             // cover the time.
             const QList<QByteArray> parts = id.split('.');
             return parts.at(0) + '.' + QByteArray::number(kNow.toSecsSinceEpoch() + 3600) + '.' + parts.at(2);
         }, kNow.addSecs(PageSessions::kLifetimeSecs + 10), false},
        {"OfAnotherToken", [](PageSessions&) { return PageSessions("another token").create(kNow); }, kNow, false},
        {"TheTokenItself", [](PageSessions&) { return kToken; }, kNow, false},
        {"LoggedOut", [](PageSessions& s) { const QByteArray id = s.create(kNow); s.revoke(id); return id; }, kNow, false},
        {"Empty", [](PageSessions&) { return QByteArray(); }, kNow, false},
        {"Garbage", [](PageSessions&) { return QByteArray("x.y.z"); }, kNow, false},
    };
}

class PageSessionCheck : public ::testing::TestWithParam<SessionRow>
{
};

TEST_P(PageSessionCheck, AcceptsOnlyItsOwnLiveSessions)
{
    PageSessions sessions(kToken);
    // The object that makes the cookie also checks it, so the revoke() of the LoggedOut row is
    // seen by valid().
    const QByteArray cookie = GetParam().cookie(sessions);
    EXPECT_EQ(sessions.valid(cookie, GetParam().at), GetParam().valid) << cookie.toStdString();
}

// The row name becomes part of the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, PageSessionCheck, ::testing::ValuesIn(sessionRows()),
                         [](const ::testing::TestParamInfo<SessionRow>& row) { return std::string(row.param.name); });

TEST(PageSessions, SurviveARestartWithTheSameToken)
{
    // The first object is gone before the second one checks the id, so validity has to follow from
    // the token and the id alone.
    const QByteArray id = PageSessions(kToken).create(kNow);
    EXPECT_TRUE(PageSessions(kToken).valid(id, kNow));
}

TEST(PageSessions, IdsAreRandomAndHoldNothingOfTheToken)
{
    PageSessions sessions(kToken);
    const QByteArray a = sessions.create(kNow);
    // Both ids are made at the same instant, so the issue time cannot be what tells them apart.
    const QByteArray b = sessions.create(kNow);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(kToken.left(8)));
    // Eight base64 characters stand for the first six bytes of the token, so an encoded copy at
    // the start of a part would be found too.
    EXPECT_FALSE(a.contains(kToken.toBase64().left(8)));
}

TEST(PageSessions, TokenIsComparedWhole)
{
    PageSessions sessions(kToken);
    EXPECT_TRUE(sessions.tokenMatches(kToken));
    EXPECT_FALSE(sessions.tokenMatches(kToken.left(kToken.size() - 1)));
    EXPECT_FALSE(sessions.tokenMatches(kToken + "0"));
    EXPECT_FALSE(sessions.tokenMatches(QByteArray()));
    // Empty equals empty, yet it must not match: an object without a token accepts no login.
    EXPECT_FALSE(PageSessions(QByteArray()).tokenMatches(QByteArray()));
}

TEST(PageSessions, CookieIsHttpOnlyAndStrict)
{
    const QByteArray header = PageSessions::cookieHeader("abc");
    EXPECT_TRUE(header.startsWith(PageSessions::kCookieName + "=abc;"));
    EXPECT_TRUE(header.contains("HttpOnly"));
    EXPECT_TRUE(header.contains("SameSite=Strict"));
    // An empty value builds the logout header; Max-Age=0 makes the browser drop the cookie at
    // once.
    EXPECT_TRUE(PageSessions::cookieHeader(QByteArray()).contains("Max-Age=0"));

    HttpRequest request;
    // The session sits between two other cookies, so the parser has to skip the blank after a
    // semicolon, stop at the next one and keep the dots of the value.
    request.headers = {{"cookie", "theme=dark; " + PageSessions::kCookieName + "=abc.1.sig; other=1"}};
    EXPECT_EQ(PageSessions::sessionOf(request).toStdString(), "abc.1.sig");
}

struct OriginRow
{
    const char* name;
    QByteArray host;
    QByteArray origin; //!< empty: no Origin header
    bool same;
};

class PageOrigin : public ::testing::TestWithParam<OriginRow>
{
};

TEST_P(PageOrigin, OnlyThePageOfThisServer)
{
    HttpRequest request;
    // The host header is added even when empty, which is the NoHost case; an empty origin leaves
    // its header out altogether.
    request.headers.append({"host", GetParam().host});
    if (!GetParam().origin.isEmpty())
        request.headers.append({"origin", GetParam().origin});
    EXPECT_EQ(PageSessions::sameOrigin(request), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Rows, PageOrigin,
                         ::testing::Values(OriginRow{"Same", "127.0.0.1:8080", "http://127.0.0.1:8080", true},
                                           OriginRow{"SameOtherCase", "Station:8080", "http://station:8080", true},
                                           OriginRow{"OtherSite", "127.0.0.1:8080", "http://evil.example", false},
                                           OriginRow{"OtherPort", "127.0.0.1:8080", "http://127.0.0.1:8081", false},
                                           OriginRow{"OtherScheme", "127.0.0.1:8080", "https://127.0.0.1:8080", false},
                                           OriginRow{"NullOrigin", "127.0.0.1:8080", "null", false},
                                           OriginRow{"NoOrigin", "127.0.0.1:8080", "", false},
                                           OriginRow{"NoHost", "", "http://", false}),
                         [](const ::testing::TestParamInfo<OriginRow>& row) { return std::string(row.param.name); });

} // namespace
