/*
 * Turns GS1 element strings, meaning application identifiers with their data, into a checked list
 * and writes that list out again. parseBrackets reads the form with identifiers in round brackets,
 * parseData the plain characters a reader reports. Both look each identifier up in kRules, let
 * ElementChecker test the data against the entry found, refuse an identifier given twice and
 * append the element to a local list. That list replaces m_elements as the last step, so a failed
 * parse leaves the object empty. bracketText and encoderText print the stored elements in their
 * order, the latter in the square-bracket form that BarcodeGeometry hands to zint.
 */
#include "doc/content/Gs1ElementString.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace Doc {

namespace {

enum class Set : unsigned char { Digits, Cset82 };
enum class Rule : unsigned char {
    None,
    CheckDigit, // the last digit is the GS1 check digit of the others
    Date,       // YYMMDD that exists; DD 00 stands for the whole month
    DateTime    // YYMMDDHHMM that exists (no DD 00)
};

// One stretch of an identifier's data. min and max count characters and are equal when the length
// is fixed. An entry with a rule other than None needs a fixed number of digits, because the
// checker cuts the data at max and then reads digits at set positions.
struct Part
{
    Set set;
    int min;
    int max;
    // The checker applies this for the first part of an identifier and does not look at it for the
    // second, where the table has None throughout.
    Rule rule;
};

// One identifier, or a range of them that share their format (the fourth
// digit of 310n and the like places the decimal point).
struct AiRule
{
    // Inclusive bounds of the same length, since findRule compares them as text. A single
    // identifier has both the same.
    const char* first;
    const char* last;
    const char* title;
    Part part;
    // Follows the first part directly, with no separator between them, so the first part must have
    // a fixed length wherever this one is used: its max is the index at which this part begins.
    Part second; // max 0: none
};

constexpr Part kNone{Set::Digits, 0, 0, Rule::None};
constexpr Part digits(int n, Rule rule = Rule::None) { return Part{Set::Digits, n, n, rule}; }
// The default min of 1 demands some data. Passing 0 makes a second part optional: (255) is 13
// digits plus upToDigits(12, 0), so 13 to 25 digits pass.
constexpr Part upToDigits(int n, int min = 1) { return Part{Set::Digits, min, n, Rule::None}; }
constexpr Part upToChars(int n, int min = 1) { return Part{Set::Cset82, min, n, Rule::None}; }

// The common identifiers with the formats of the GS1 General Specifications.
const AiRule kRules[] = {
    {"00", "00", "SSCC", digits(18, Rule::CheckDigit), kNone},
    {"01", "01", "GTIN", digits(14, Rule::CheckDigit), kNone},
    {"02", "02", "CONTENT", digits(14, Rule::CheckDigit), kNone},
    {"10", "10", "BATCH/LOT", upToChars(20), kNone},
    {"11", "11", "PROD DATE", digits(6, Rule::Date), kNone},
    {"12", "12", "DUE DATE", digits(6, Rule::Date), kNone},
    {"13", "13", "PACK DATE", digits(6, Rule::Date), kNone},
    {"15", "15", "BEST BEFORE or BEST BY", digits(6, Rule::Date), kNone},
    {"16", "16", "SELL BY", digits(6, Rule::Date), kNone},
    {"17", "17", "USE BY OR EXPIRY", digits(6, Rule::Date), kNone},
    {"20", "20", "VARIANT", digits(2), kNone},
    {"21", "21", "SERIAL", upToChars(20), kNone},
    {"22", "22", "CPV", upToChars(20), kNone},
    {"235", "235", "TPX", upToChars(28), kNone},
    {"240", "240", "ADDITIONAL ID", upToChars(30), kNone},
    {"241", "241", "CUST. PART No.", upToChars(30), kNone},
    {"242", "242", "MTO VARIANT", upToDigits(6), kNone},
    {"243", "243", "PCN", upToChars(20), kNone},
    {"250", "250", "SECONDARY SERIAL", upToChars(30), kNone},
    {"251", "251", "REF. TO SOURCE", upToChars(30), kNone},
    {"253", "253", "GDTI", digits(13, Rule::CheckDigit), upToChars(17, 0)},
    {"254", "254", "GLN EXTENSION COMPONENT", upToChars(20), kNone},
    {"255", "255", "GCN", digits(13, Rule::CheckDigit), upToDigits(12, 0)},
    {"30", "30", "VAR. COUNT", upToDigits(8), kNone},
    {"3100", "3105", "NET WEIGHT (kg)", digits(6), kNone},
    {"3110", "3115", "LENGTH (m)", digits(6), kNone},
    {"3120", "3125", "WIDTH (m)", digits(6), kNone},
    {"3130", "3135", "HEIGHT (m)", digits(6), kNone},
    {"3140", "3145", "AREA (m2)", digits(6), kNone},
    {"3150", "3155", "NET VOLUME (l)", digits(6), kNone},
    {"3160", "3165", "NET VOLUME (m3)", digits(6), kNone},
    {"3200", "3205", "NET WEIGHT (lb)", digits(6), kNone},
    {"3210", "3215", "LENGTH (i)", digits(6), kNone},
    {"3220", "3225", "LENGTH (f)", digits(6), kNone},
    {"3230", "3235", "LENGTH (y)", digits(6), kNone},
    {"3240", "3245", "WIDTH (i)", digits(6), kNone},
    {"3250", "3255", "WIDTH (f)", digits(6), kNone},
    {"3260", "3265", "WIDTH (y)", digits(6), kNone},
    {"3270", "3275", "HEIGHT (i)", digits(6), kNone},
    {"3280", "3285", "HEIGHT (f)", digits(6), kNone},
    {"3290", "3295", "HEIGHT (y)", digits(6), kNone},
    {"3300", "3305", "GROSS WEIGHT (kg)", digits(6), kNone},
    {"3310", "3315", "LENGTH (m), log", digits(6), kNone},
    {"3320", "3325", "WIDTH (m), log", digits(6), kNone},
    {"3330", "3335", "HEIGHT (m), log", digits(6), kNone},
    {"3340", "3345", "AREA (m2), log", digits(6), kNone},
    {"3350", "3355", "VOLUME (l), log", digits(6), kNone},
    {"3360", "3365", "VOLUME (m3), log", digits(6), kNone},
    {"3370", "3375", "KG PER m2", digits(6), kNone},
    {"3400", "3405", "GROSS WEIGHT (lb)", digits(6), kNone},
    {"3410", "3415", "LENGTH (i), log", digits(6), kNone},
    {"3420", "3425", "LENGTH (f), log", digits(6), kNone},
    {"3430", "3435", "LENGTH (y), log", digits(6), kNone},
    {"3440", "3445", "WIDTH (i), log", digits(6), kNone},
    {"3450", "3455", "WIDTH (f), log", digits(6), kNone},
    {"3460", "3465", "WIDTH (y), log", digits(6), kNone},
    {"3470", "3475", "HEIGHT (i), log", digits(6), kNone},
    {"3480", "3485", "HEIGHT (f), log", digits(6), kNone},
    {"3490", "3495", "HEIGHT (y), log", digits(6), kNone},
    {"3500", "3505", "AREA (i2)", digits(6), kNone},
    {"3510", "3515", "AREA (f2)", digits(6), kNone},
    {"3520", "3525", "AREA (y2)", digits(6), kNone},
    {"3530", "3535", "AREA (i2), log", digits(6), kNone},
    {"3540", "3545", "AREA (f2), log", digits(6), kNone},
    {"3550", "3555", "AREA (y2), log", digits(6), kNone},
    {"3560", "3565", "NET WEIGHT (t)", digits(6), kNone},
    {"3570", "3575", "NET VOLUME (oz)", digits(6), kNone},
    {"3600", "3605", "NET VOLUME (q)", digits(6), kNone},
    {"3610", "3615", "NET VOLUME (g)", digits(6), kNone},
    {"3620", "3625", "VOLUME (q), log", digits(6), kNone},
    {"3630", "3635", "VOLUME (g), log", digits(6), kNone},
    {"3640", "3645", "VOLUME (i3)", digits(6), kNone},
    {"3650", "3655", "VOLUME (f3)", digits(6), kNone},
    {"3660", "3665", "VOLUME (y3)", digits(6), kNone},
    {"3670", "3675", "VOLUME (i3), log", digits(6), kNone},
    {"3680", "3685", "VOLUME (f3), log", digits(6), kNone},
    {"3690", "3695", "VOLUME (y3), log", digits(6), kNone},
    {"37", "37", "COUNT", upToDigits(8), kNone},
    {"3900", "3909", "AMOUNT", upToDigits(15), kNone},
    {"3910", "3919", "AMOUNT", digits(3), upToDigits(15)},
    {"3920", "3929", "PRICE", upToDigits(15), kNone},
    {"3930", "3939", "PRICE", digits(3), upToDigits(15)},
    {"400", "400", "ORDER NUMBER", upToChars(30), kNone},
    {"401", "401", "GINC", upToChars(30), kNone},
    {"402", "402", "GSIN", digits(17, Rule::CheckDigit), kNone},
    {"403", "403", "ROUTE", upToChars(30), kNone},
    {"410", "410", "SHIP TO LOC", digits(13, Rule::CheckDigit), kNone},
    {"411", "411", "BILL TO", digits(13, Rule::CheckDigit), kNone},
    {"412", "412", "PURCHASE FROM", digits(13, Rule::CheckDigit), kNone},
    {"413", "413", "SHIP FOR LOC", digits(13, Rule::CheckDigit), kNone},
    {"414", "414", "LOC No.", digits(13, Rule::CheckDigit), kNone},
    {"415", "415", "PAY TO", digits(13, Rule::CheckDigit), kNone},
    {"416", "416", "PROD/SERV LOC", digits(13, Rule::CheckDigit), kNone},
    {"420", "420", "SHIP TO POST", upToChars(20), kNone},
    {"421", "421", "SHIP TO POST", digits(3), upToChars(9)},
    {"422", "422", "ORIGIN", digits(3), kNone},
    {"423", "423", "COUNTRY - INITIAL PROCESS.", digits(3), upToDigits(12, 0)},
    {"424", "424", "COUNTRY - PROCESS.", digits(3), kNone},
    {"425", "425", "COUNTRY - DISASSEMBLY", digits(3), upToDigits(12, 0)},
    {"426", "426", "COUNTRY - FULL PROCESS", digits(3), kNone},
    {"7001", "7001", "NSN", digits(13), kNone},
    {"7002", "7002", "MEAT CUT", upToChars(30), kNone},
    {"7003", "7003", "EXPIRY TIME", digits(10, Rule::DateTime), kNone},
    {"7004", "7004", "ACTIVE POTENCY", upToDigits(4), kNone},
    {"8001", "8001", "DIMENSIONS", digits(14), kNone},
    {"8004", "8004", "GIAI", upToChars(30), kNone},
    {"8005", "8005", "PRICE PER UNIT", digits(6), kNone},
    {"8007", "8007", "IBAN", upToChars(34), kNone},
    {"8020", "8020", "REF No.", upToChars(25), kNone},
    {"90", "90", "INTERNAL", upToChars(30), kNone},
    {"91", "99", "INTERNAL", upToChars(90), kNone},
};

constexpr char kGroupSeparator = 0x1d; // FNC1 as a reader reports it

// Finds the table entry whose range holds the identifier, or null when there is none. The pointer
// leads into the constant table, so callers may keep it.
const AiRule* findRule(const QString& ai)
{
    const QByteArray key = ai.toLatin1();
    for (const AiRule& rule : kRules) {
        // Text order equals numeric order only between digit strings of one length, hence the
        // length test first. "3103" lies between "3100" and "3105" and matches; "3106" does not;
        // "310" is skipped here for being shorter.
        if (std::strlen(rule.first) == size_t(key.size()) && std::strcmp(key.constData(), rule.first) >= 0
            && std::strcmp(key.constData(), rule.last) <= 0)
            return &rule;
    }
    return nullptr;
}

bool allDigits(const QString& text)
{
    // Compares with ASCII digits on purpose: QChar::isDigit also accepts digits of other scripts,
    // and the callers go on to subtract '0' or compare with the table.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Empty text counts as not being digits, which is what makes checkDigit return -1 for it.
    return !text.isEmpty();
}

// The identifiers whose data has a length fixed by their first two digits:
// no FNC1 follows them in a symbol.
bool hasPredefinedLength(const QString& ai)
{
    // Every kRules entry that starts with one of these pairs must have a single part of fixed
    // length, because parseData takes exactly that many characters for it without looking for a
    // separator. A fixed length alone does not put an identifier here: (7003) has ten digits and
    // still needs a separator when more data follows.
    static const QSet<QString> prefixes = {
        QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
        QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15"),
        QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("18"), QStringLiteral("19"), QStringLiteral("20"),
        QStringLiteral("31"), QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("34"), QStringLiteral("35"),
        QStringLiteral("36"), QStringLiteral("41")};
    return prefixes.contains(ai.left(2));
}

// The 82 characters of GS1's CSET 82 (ISO 646 invariant, without space).
bool isCset82(QChar c)
{
    const ushort u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    // strchr also finds the terminating zero of the list, so U+0000 has to be excluded separately.
    // The test below 0x80 comes first because the cast to char would otherwise fold a wider
    // character onto an ASCII one.
    return u < 0x80 && std::strchr("!\"%&'()*+,-./:;<=>?_", char(u)) != nullptr && u != 0;
}

QString describe(const Part& p)
{
    const QString what = p.set == Set::Digits ? QStringLiteral("digits") : QStringLiteral("characters");
    // Equal bounds read "14 digits", others "up to 20 characters". The lower bound is not
    // mentioned, even where it is 1.
    if (p.min == p.max)
        return QStringLiteral("%1 %2").arg(p.max).arg(what);
    return QStringLiteral("up to %1 %2").arg(p.max).arg(what);
}

// The expected format in words, for error messages. (253) gives "13 digits and up to 17
// characters".
QString format(const AiRule& rule)
{
    if (rule.second.max == 0)
        return describe(rule.part);
    return QStringLiteral("%1 and %2").arg(describe(rule.part), describe(rule.second));
}

bool isLeapYear(int yy)
{
    // The two-digit years of GS1 dates name the years within fifty of
    // today, 1977 to 2076 now; 2000 is the only century year among them.
    return yy % 4 == 0;
}

// Expects six digits. dayZero allows DD 00, which Date permits and DateTime does not: "240200"
// exists for the first and not for the second.
bool dateExists(const QString& yymmdd, bool dayZero)
{
    const int yy = yymmdd.mid(0, 2).toInt();
    const int mm = yymmdd.mid(2, 2).toInt();
    const int dd = yymmdd.mid(4, 2).toInt();
    // Must come before the table lookup below, which uses mm - 1 as its index.
    if (mm < 1 || mm > 12)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For "240229" the year 24 is divisible by 4, so February ends on 28 + 1 = 29 and the date
    // exists; for "230229" it ends on 28 and the date is refused.
    const int last = days[mm - 1] + (mm == 2 && isLeapYear(yy) ? 1 : 0);
    return (dd == 0 && dayZero) || (dd >= 1 && dd <= last);
}

// Tests the data of one identifier against its table entry. It is made for a single element and
// keeps the identifier to put it in front of each message.
class ElementChecker
{
public:
    ElementChecker(const QString& ai, const AiRule& rule) : m_ai(ai), m_rule(rule) {}

    // Checks data (completing a check digit in auto mode); false with *error.
    // The bracket form cannot hold a bracket in the data.
    bool check(QString* data, Gs1ElementString::CheckDigitMode mode, bool bracketForm, QString* error) const
    {
        // The limits for the whole data are the sums over both parts. For (3910) that is 3 + 1 = 4
        // to 3 + 15 = 18 digits.
        const QList<Part> parts = m_rule.second.max ? QList<Part>{m_rule.part, m_rule.second} : QList<Part>{m_rule.part};
        int min = 0, max = 0;
        for (const Part& p : parts) {
            min += p.min;
            max += p.max;
        }
        if (data->isEmpty())
            return fail(error, QStringLiteral("no data; it takes %1").arg(format(m_rule)));
        // Characters first: they tell more than a length when both are wrong.
        for (int i = 0; i < data->size(); ++i) {
            const QChar c = data->at(i);
            // Positions below the first part's max belong to that part, later ones to the second.
            // Without a second part the first one's set applies to the end, so data that is too
            // long still has its characters checked before the length is refused.
            const Set set = i < m_rule.part.max || !m_rule.second.max ? m_rule.part.set : m_rule.second.set;
            if (bracketForm && (c == QLatin1Char('(') || c == QLatin1Char(')')))
                return fail(error, QStringLiteral("'%1' at position %2: a bracket cannot be part of the data in the bracket form")
                                       .arg(c).arg(i + 1));
            if (set == Set::Digits && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                return fail(error, QStringLiteral("takes digits only, not '%1' at position %2").arg(c).arg(i + 1));
            if (set == Set::Cset82 && !isCset82(c))
                return fail(error, QStringLiteral("'%1' at position %2 is not in the GS1 character set (CSET 82)")
                                       .arg(c).arg(i + 1));
        }
        // A missing check digit can be recognized only by a length one short of the full one. With
        // a second part the total length varies and tells nothing, so those identifiers need their
        // check digit written even in auto mode.
        const bool completes = mode == Gs1ElementString::CheckDigitAuto && m_rule.part.rule == Rule::CheckDigit
            && !m_rule.second.max && data->size() == m_rule.part.max - 1;
        // The loop above has established that these are all digits, so checkDigit returns 0 to 9
        // here and not -1. The caller's string is changed, which is how the completed digit
        // reaches the stored element. In auto mode (01) with 0950110153000 becomes 09501101530003.
        if (completes)
            data->append(QChar('0' + Gs1ElementString::checkDigit(*data)));
        // Comes after the completion, so that data lacking just its check digit is not refused as
        // too short.
        if (data->size() < min || data->size() > max) {
            const QString also = mode == Gs1ElementString::CheckDigitAuto && m_rule.part.rule == Rule::CheckDigit
                    && !m_rule.second.max
                ? QStringLiteral(" (or %1 without the check digit)").arg(max - 1)
                : QString();
            return fail(error, QStringLiteral("takes %1%2, not %3").arg(format(m_rule), also).arg(data->size()));
        }
        // Entries with a rule have a fixed first part, and the length test has passed, so for them
        // this holds exactly the full number of digits. The cases below index into it relying on
        // that.
        const QString first = data->left(m_rule.part.max);
        switch (m_rule.part.rule) {
        case Rule::None: break;
        case Rule::CheckDigit: {
            // A digit completed above passes through this comparison as well and agrees by
            // construction.
            const int expected = Gs1ElementString::checkDigit(first.left(first.size() - 1));
            const int given = first.at(first.size() - 1).unicode() - '0';
            if (given != expected)
                return fail(error, QStringLiteral("check digit %1 is wrong, %2 expected").arg(given).arg(expected));
            break;
        }
        case Rule::Date:
            if (!dateExists(first, true))
                return fail(error, QStringLiteral("%1 is not a date that exists (YYMMDD, DD 00 for the whole month)")
                                       .arg(first));
            break;
        case Rule::DateTime:
            // Hours run from 00 to 23 and minutes from 00 to 59. For "2402292359" the date is
            // 240229, the hour 23 and the minute 59, and it is accepted.
            if (!dateExists(first.left(6), false) || first.mid(6, 2).toInt() > 23 || first.mid(8, 2).toInt() > 59)
                return fail(error, QStringLiteral("%1 is not a date and time that exists (YYMMDDHHMM)").arg(first));
            break;
        }
        return true;
    }

    // Returns false so that a check can end with a single return statement. The message starts
    // with identifier and title, as in "(01) GTIN: check digit 4 is wrong, 3 expected";
    // BarcodeGeometry puts its own prefix before that.
    bool fail(QString* error, const QString& rule) const
    {
        if (error)
            *error = QStringLiteral("(%1) %2: %3").arg(m_ai, QLatin1String(m_rule.title), rule);
        return false;
    }

private:
    QString m_ai;
    // A reference, not a copy: the entry must outlive the checker. Entries of kRules live as long
    // as the program.
    const AiRule& m_rule;
};

// Like ElementChecker::fail, but for errors that are not about the data of a known identifier, so
// nothing is put in front of the text.
bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Compares whole identifiers, not table entries: (3102) and (3103) share an entry and still count
// as different. The data plays no part, so repeating an identifier with the same value is refused
// too.
bool checkDuplicate(const QList<Gs1ElementString::Element>& elements, const QString& ai, QString* error)
{
    for (const Gs1ElementString::Element& e : elements) {
        if (e.ai == ai)
            return setError(error, QStringLiteral("(%1) %2: given twice").arg(ai, Gs1ElementString::title(ai)));
    }
    return true;
}

} // namespace

// Expects the digits without their check digit and returns -1 if there are none or something else
// is among them.
int Gs1ElementString::checkDigit(const QString& digits)
{
    if (!allDigits(digits))
        return -1;
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        // Counts from the right, so the digit next to the check digit has weight 3 whatever the
        // length, and one routine serves identifiers of 13, 14, 17 and 18 digits.
        const int d = digits.at(digits.size() - 1 - i).unicode() - '0';
        sum += i % 2 == 0 ? 3 * d : d;
    }
    // For 0950110153000 the weighted sum is 47, so the check digit is 10 - 7 = 3. The outer
    // remainder turns the 10 that a sum divisible by ten would give into 0.
    return (10 - sum % 10) % 10;
}

// Empty for an identifier that is not in the table.
QString Gs1ElementString::title(const QString& ai)
{
    const AiRule* rule = findRule(ai);
    return rule ? QLatin1String(rule->title) : QString();
}

bool Gs1ElementString::parseBrackets(const QString& text, CheckDigitMode mode, QString* error)
{
    // Cleared before anything can fail, so elements from an earlier parse do not survive a failed
    // one.
    m_elements.clear();
    QList<Element> elements;
    if (text.isEmpty())
        return setError(error, QStringLiteral("no element strings; they are written as (01)09501101530003(10)LOT"));
    // pos stands on the opening bracket of an element at the start of each round. In
    // "(01)09501101530003(10)LOT" the first round finds close at 3 and next at 18, the second
    // starts at 18 and takes "LOT" up to the end at 25. Positions in messages count from 1.
    int pos = 0;
    while (pos < text.size()) {
        if (text.at(pos) != QLatin1Char('('))
            return setError(error, QStringLiteral("an identifier in brackets, such as (01), expected at position %1, not '%2'")
                                       .arg(pos + 1)
                                       .arg(text.at(pos)));
        const int close = text.indexOf(QLatin1Char(')'), pos);
        if (close < 0)
            return setError(error, QStringLiteral("the bracket at position %1 is not closed").arg(pos + 1));
        const QString ai = text.mid(pos + 1, close - pos - 1);
        if (ai.size() < 2 || ai.size() > 4 || !allDigits(ai))
            return setError(error, QStringLiteral("(%1): not an application identifier (2 to 4 digits in brackets)").arg(ai));
        const AiRule* rule = findRule(ai);
        if (!rule)
            return setError(error, QStringLiteral("(%1): not a known application identifier").arg(ai));
        // The next opening bracket ends the data, so one typed inside the data is read as the
        // start of an identifier. A stray closing bracket stays in the data and is refused by the
        // checker, which is told that this is the bracket form.
        int next = text.indexOf(QLatin1Char('('), close + 1);
        if (next < 0)
            next = int(text.size());
        QString data = text.mid(close + 1, next - close - 1);
        if (!ElementChecker(ai, *rule).check(&data, mode, true, error) || !checkDuplicate(elements, ai, error))
            return false;
        // Appended after the check, because in auto mode the check may have added a digit to data.
        elements.append(Element{ai, data});
        pos = next;
    }
    m_elements = elements;
    return true;
}

bool Gs1ElementString::parseData(const QByteArray& data, QString* error)
{
    m_elements.clear();
    QList<Element> elements;
    // Latin-1 gives one character per byte, so the positions in messages are also byte positions.
    const QString text = QString::fromLatin1(data);
    // A leading separator is optional and skipped; it carries no data.
    int pos = text.startsWith(QLatin1Char(kGroupSeparator)) ? 1 : 0;
    if (pos >= text.size())
        return setError(error, QStringLiteral("no element strings"));
    while (pos < text.size()) {
        QString ai;
        const AiRule* rule = nullptr;
        // Identifiers are prefix-free: at most one of 2, 3 or 4 digits is known.
        for (int length = 2; length <= 4 && !rule; ++length) {
            ai = text.mid(pos, length);
            // The size test covers the end of the text, where mid returns fewer characters than
            // asked for.
            rule = ai.size() == length && allDigits(ai) ? findRule(ai) : nullptr;
        }
        if (!rule)
            return setError(error, QStringLiteral("no known application identifier at position %1 (\"%2\")")
                                       .arg(pos + 1)
                                       .arg(text.mid(pos, 4)));
        pos += int(ai.size());
        int end = pos;
        if (hasPredefinedLength(ai)) {
            // Clamped to the text, so data cut short reaches the checker and is refused there for
            // its length. In "010950110153000310LOT" the data of (01) runs from 2 to 16 and the
            // next identifier, (10), starts right there.
            end = std::min(int(text.size()), pos + rule->part.max + rule->second.max);
        } else {
            end = text.indexOf(QLatin1Char(kGroupSeparator), pos);
            if (end < 0)
                end = int(text.size());
        }
        QString value = text.mid(pos, end - pos);
        // The check digit must be present, as this is data read from a symbol. Round brackets are
        // allowed here, since they belong to CSET 82 and no bracket delimits anything in this
        // form.
        if (!ElementChecker(ai, *rule).check(&value, CheckGiven, false, error) || !checkDuplicate(elements, ai, error))
            return false;
        elements.append(Element{ai, value});
        pos = end;
        // Variable data needs this separator before another element. After data of predefined
        // length one is tolerated, though not needed.
        if (pos < text.size() && text.at(pos) == QLatin1Char(kGroupSeparator))
            ++pos;
    }
    m_elements = elements;
    return true;
}

// Gives back the form parseBrackets reads, with check digits completed where auto mode added them.
// Data from parseData may itself contain round brackets, and such text cannot be parsed again in
// this form.
QString Gs1ElementString::bracketText() const
{
    QString text;
    for (const Element& e : m_elements)
        text += QLatin1Char('(') + e.ai + QLatin1Char(')') + e.data;
    return text;
}

// Square brackets are not in CSET 82, so they cannot occur in checked data and mark the
// identifiers without ambiguity, even when the data holds round ones. No separators are written:
// placing FNC1 is left to zint's GS1 mode. Without elements the result is empty.
QString Gs1ElementString::encoderText() const
{
    QString text;
    for (const Element& e : m_elements)
        text += QLatin1Char('[') + e.ai + QLatin1Char(']') + e.data;
    return text;
}

} // namespace Doc
