/*
 * Walks the raw bytes of a JSON object with one forward cursor and records where a chosen array
 * and its elements sit. The scan drives a Scanner member by member, and the offsets it leaves
 * behind are what withoutElements cuts by, so a scan of the same bytes must have succeeded first.
 * The search for loose numbers stands apart: it makes its own pass over the text and shares no
 * state with the scan.
 */
#include "doc/JsonArrayScan.h"

#include <cstring>

namespace Doc {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Keeps a bare pointer into the caller's bytes, so the QByteArray must outlive it unchanged. A
// failed skipString or skipValue may leave the cursor part way and nothing rewinds it, so scan
// gives up at once.
class Scanner
{
public:
    explicit Scanner(const QByteArray& data) : m_p(data.constData()), m_n(data.size()) {}

    int pos() const { return m_i; }
    bool atEnd() const { return m_i >= m_n; }
    // The zero byte given at the end equals none of the characters the callers look for, so take
    // needs no end check.
    char peek() const { return m_i < m_n ? m_p[m_i] : '\0'; }
    void skipSpace()
    {
        while (m_i < m_n && isSpace(m_p[m_i]))
            ++m_i;
    }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_i;
        return true;
    }
    //! Past a string starting at its opening quote; *escaped tells whether it held a backslash.
    bool skipString(bool* escaped = nullptr)
    {
        if (!take('"'))
            return false;
        while (m_i < m_n) {
            const char c = m_p[m_i++];
            if (c == '"')
                return true;
            if (c == '\\') {
                if (escaped)
                    *escaped = true;
                // An escaped quote must not close the string. A backslash as the last byte puts
                // the cursor one past the end, which stops the loop and fails.
                ++m_i;
            }
        }
        return false;
    }
    //! Past one value: a string, a bracketed value (to its matching bracket) or a bare word.
    bool skipValue()
    {
        const char c = peek();
        if (c == '"')
            return skipString();
        if (c == '{' || c == '[') {
            int depth = 0;
            while (m_i < m_n) {
                const char d = m_p[m_i];
                // Strings are passed whole so that brackets inside them leave depth alone:
                // {"a":"}"} ends at its last brace.
                if (d == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_i;
                if (d == '{' || d == '[')
                    ++depth;
                else if ((d == '}' || d == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        const int start = m_i;
        while (m_i < m_n && !isSpace(m_p[m_i]) && m_p[m_i] != ',' && m_p[m_i] != '}' && m_p[m_i] != ']')
            ++m_i;
        // An empty word means a separator or closing bracket stands where a value belongs, as in
        // [1,] or [1,,2].
        return m_i > start;
    }
    bool keyIs(int begin, int end, const char* key) const
    {
        // begin and end enclose the quotes.
        const int length = end - begin - 2;
        // The length is compared first, which keeps memcmp inside both texts.
        return length == int(std::strlen(key)) && std::memcmp(m_p + begin + 1, key, size_t(length)) == 0;
    }

private:
    const char* m_p;
    int m_n;
    int m_i = 0;
};

} // namespace

// The offsets are meaningful only after true; a failed scan can leave a partial element list and
// old bounds.
bool JsonArrayScan::scan(const QByteArray& data, const char* key)
{
    elements.clear();
    Scanner s(data);
    bool found = false;
    s.skipSpace();
    if (!s.take('{'))
        return false;
    s.skipSpace();
    if (s.take('}'))
        return false;
    for (;;) {
        s.skipSpace();
        const int keyBegin = s.pos();
        bool escaped = false;
        // Keys are compared as raw bytes, so an escaped spelling of the wanted key would go
        // unnoticed; any escaped key therefore ends the scan.
        if (!s.skipString(&escaped) || escaped)
            return false;
        const bool wanted = s.keyIs(keyBegin, s.pos(), key);
        s.skipSpace();
        if (!s.take(':'))
            return false;
        s.skipSpace();
        if (wanted) {
            if (found || s.peek() != '[')
                return false;
            found = true;
            begin = s.pos();
            s.take('[');
            s.skipSpace();
            if (!s.take(']')) {
                for (;;) {
                    const int element = s.pos();
                    if (!s.skipValue())
                        return false;
                    // For {"v":1,"e":[10, {}]} and key e, begin is 11, end is 19 and the elements
                    // are (12, 2) and (16, 2).
                    elements.append(qMakePair(element, s.pos() - element));
                    s.skipSpace();
                    if (s.take(']'))
                        break;
                    if (!s.take(','))
                        return false;
                    s.skipSpace();
                }
            }
            end = s.pos();
        } else if (!s.skipValue()) {
            return false;
        }
        s.skipSpace();
        if (s.take('}'))
            break;
        if (!s.take(','))
            return false;
    }
    s.skipSpace();
    return found && s.atEnd();
}

// Text behind the array moves forward by end - begin - 2 bytes, which matters when an offset in
// the result is mapped back to data.
QByteArray JsonArrayScan::withoutElements(const QByteArray& data) const
{
    QByteArray out;
    out.reserve(data.size() - (end - begin) + 2);
    out.append(data.constData(), begin);
    out.append("[]", 2);
    out.append(data.constData() + end, data.size() - end);
    return out;
}

int looseJsonNumberOffset(const QByteArray& data)
{
    // The bounds check lets the caller ask about the neighbours of the first and last byte.
    const auto digit = [&](int i) { return i >= 0 && i < data.size() && data.at(i) >= '0' && data.at(i) <= '9'; };
    bool inString = false;
    for (int i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '.' && !(digit(i - 1) && digit(i + 1))) {
            // Named at the start of the number, as the parser names others.
            int start = i;
            // In {"a":-.5} the point is at 6 and the walk back over the sign returns 5.
            while (start > 0 && (digit(start - 1) || data.at(start - 1) == '-'))
                --start;
            return start;
        }
    }
    return -1;
}

} // namespace Doc
