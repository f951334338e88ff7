// GS1 element strings: the rules of each identifier, in the bracket form a
// document holds and in the data a reader decodes from a symbol.
#include "doc/content/Gs1ElementString.h"

#include <gtest/gtest.h>

using Doc::Gs1ElementString;

namespace {

// One row of the bracket table. The test passes text and mode to parseBrackets and compares result
// as a whole string: with the bracket text read back if ok is true, otherwise with the error
// message. Messages are matched in full, so a change of wording in the parser needs the same
// change in its rows.
struct BracketCase
{
    const char* name;
    const char* text;
    Gs1ElementString::CheckDigitMode mode;
    const char* result; // the element strings taken, or the message
    bool ok;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BracketCase. Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const BracketCase& row, std::ostream* os) { *os << row.name; }

class Brackets : public ::testing::TestWithParam<BracketCase> {};

// Accepted rows are a round trip, text to element strings and back to text. In the Auto rows the
// text that comes back may hold one digit more than the text that went in.
TEST_P(Brackets, TakenOrRefusedNamingTheIdentifierAndRule)
{
    const BracketCase& row = GetParam();
    Gs1ElementString gs1;
    QString error;
    const bool ok = gs1.parseBrackets(QString::fromLatin1(row.text), row.mode, &error);
    // Stops here on a mismatch, because the checks below read either the bracket text or the
    // message, and only one of them means something for a given outcome.
    ASSERT_EQ(ok, row.ok) << error.toStdString();
    if (row.ok) {
        EXPECT_EQ(gs1.bracketText(), QLatin1String(row.result));
    } else {
        EXPECT_EQ(error, QLatin1String(row.result));
        // A refusal keeps nothing, not even the element strings before the bad one: in
        // "(01)09501101530003(23)X" the GTIN is good, yet the object must end up empty.
        EXPECT_TRUE(gs1.isEmpty());
    }
}

// With Given the text must carry the check digit, so 13 digits after (01) are refused. With Auto
// the 13 digits get their digit appended, while a full 14 are still checked and never corrected.
constexpr auto Given = Gs1ElementString::CheckGiven;
constexpr auto Auto = Gs1ElementString::CheckDigitAuto;

// Positions in the messages are 1-based, but count from different starts. For faults in the data
// they count within that element's data: in "(10)AB 12" the space is at 3. For faults in the
// bracket structure they count from the start of the whole text. Several rows sit on either side
// of a limit: a lot of 20 characters and one of 21, 29 February in 2028 and in 2027, minute 59 and
// minute 60. Day 00 stands for the whole month in a plain date, but is refused in the date and
// time of (7003).
const BracketCase kBracketCases[] = {
    {"gtinExpiryLotSerial", "(01)09501101530003(17)271231(10)AB12(21)0001", Given,
     "(01)09501101530003(17)271231(10)AB12(21)0001", true},
    {"autoCheckDigitAdded", "(01)0950110153000(21)7", Auto, "(01)09501101530003(21)7", true},
    {"autoCheckDigitGivenIsChecked", "(01)09501101530003", Auto, "(01)09501101530003", true},
    {"autoWrongGivenCheckDigit", "(01)09501101530004", Auto, "(01) GTIN: check digit 4 is wrong, 3 expected", false},
    {"autoShortGtin", "(01)095011015300", Auto,
     "(01) GTIN: takes 14 digits (or 13 without the check digit), not 12", false},
    {"autoSscc", "(00)09501101000000001", Auto, "(00)095011010000000018", true},
    {"autoGln", "(414)950110153000", Auto, "(414)9501101530003", true},
    {"wrongCheckDigit", "(01)09501101530004(10)A", Given, "(01) GTIN: check digit 4 is wrong, 3 expected", false},
    {"gtinWithoutCheckDigit", "(01)0950110153000", Given, "(01) GTIN: takes 14 digits, not 13", false},
    {"gtinWithALetter", "(01)0950110153000A", Given, "(01) GTIN: takes digits only, not 'A' at position 14", false},
    {"unknownIdentifier", "(01)09501101530003(23)X", Given, "(23): not a known application identifier", false},
    {"notDigitsInBrackets", "(AB)12", Given, "(AB): not an application identifier (2 to 4 digits in brackets)", false},
    {"lotOf20", "(10)ABCDEFGHIJ0123456789", Given, "(10)ABCDEFGHIJ0123456789", true},
    {"lotTooLong", "(10)ABCDEFGHIJ0123456789X", Given, "(10) BATCH/LOT: takes up to 20 characters, not 21", false},
    {"lotWithASpace", "(10)AB 12", Given,
     "(10) BATCH/LOT: ' ' at position 3 is not in the GS1 character set (CSET 82)", false},
    {"internalWithEveryPunctuation", "(91)A-1/2.3_x%&*+,;<=>?!'\":", Given, "(91)A-1/2.3_x%&*+,;<=>?!'\":", true},
    {"closingBracketInData", "(10)AB)12", Given,
     "(10) BATCH/LOT: ')' at position 3: a bracket cannot be part of the data in the bracket form", false},
    {"dateThatDoesNotExist", "(17)270230", Given,
     "(17) USE BY OR EXPIRY: 270230 is not a date that exists (YYMMDD, DD 00 for the whole month)", false},
    {"monthThirteen", "(11)271301", Given,
     "(11) PROD DATE: 271301 is not a date that exists (YYMMDD, DD 00 for the whole month)", false},
    {"dayZeroForAMonth", "(17)271200", Given, "(17)271200", true},
    {"leapDay", "(15)280229", Given, "(15)280229", true},
    {"leapDayOfACommonYear", "(15)270229", Given,
     "(15) BEST BEFORE or BEST BY: 270229 is not a date that exists (YYMMDD, DD 00 for the whole month)", false},
    {"expiryTime", "(7003)2712312359", Given, "(7003)2712312359", true},
    {"expiryTimeMinute60", "(7003)2712312360", Given,
     "(7003) EXPIRY TIME: 2712312360 is not a date and time that exists (YYMMDDHHMM)", false},
    {"expiryTimeDayZero", "(7003)2712001200", Given,
     "(7003) EXPIRY TIME: 2712001200 is not a date and time that exists (YYMMDDHHMM)", false},
    {"netWeight", "(01)09501101530003(3103)001250", Given, "(01)09501101530003(3103)001250", true},
    {"netWeightDecimalBeyondFive", "(3106)001250", Given, "(3106): not a known application identifier", false},
    {"countryAndPostCode", "(421)276D-80331", Given, "(421)276D-80331", true},
    {"countryWithALetter", "(421)27XD", Given, "(421) SHIP TO POST: takes digits only, not 'X' at position 3", false},
    {"internalLong", "(91)ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ", Given,
     "(91)ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ", true},
    {"variant", "(20)7", Given, "(20) VARIANT: takes 2 digits, not 1", false},
    {"identifierTwice", "(10)A(10)B", Given, "(10) BATCH/LOT: given twice", false},
    {"noData", "(10)(21)5", Given, "(10) BATCH/LOT: no data; it takes up to 20 characters", false},
    {"textBeforeTheFirstIdentifier", "01)09501101530003", Given,
     "an identifier in brackets, such as (01), expected at position 1, not '0'", false},
    {"unclosedBracket", "(01", Given, "the bracket at position 1 is not closed", false},
    {"empty", "", Given, "no element strings; they are written as (01)09501101530003(10)LOT", false},
};

// The row name becomes the last part of the test name, so names must be unique within the table
// and keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(Gs1, Brackets, ::testing::ValuesIn(kBracketCases),
                         [](const ::testing::TestParamInfo<BracketCase>& row) { return std::string(row.param.name); });

// Data as a reader hands it over: fixed-length identifiers run on, a
// variable-length one ends at GS (0x1d) or at the end.
struct DataCase
{
    const char* name;
    // Read as a C string: the QByteArray made from it ends at the first zero byte, so a row cannot
    // carry a zero inside its data.
    const char* data;
    const char* result; // bracket form, or the message
    bool ok;
};

void PrintTo(const DataCase& row, std::ostream* os) { *os << row.name; }

class Decoded : public ::testing::TestWithParam<DataCase> {};

TEST_P(Decoded, SplitIntoElementStrings)
{
    const DataCase& row = GetParam();
    Gs1ElementString gs1;
    QString error;
    ASSERT_EQ(gs1.parseData(QByteArray(row.data), &error), row.ok) << error.toStdString();
    // A single comparison serves both outcomes, since the line above has already established which
    // of the two texts applies.
    EXPECT_EQ(row.ok ? gs1.bracketText() : error, QLatin1String(row.result));
}

// The first row splits as 01 plus 14 digits, 17 plus 6 digits, 10 plus "AB12" up to the separator,
// then 21 plus the rest. Literals are broken after \x1d because a hex escape takes in all hex
// digits that follow it, so "\x1d10X" would not mean GS followed by 10X. In "cutShort" the
// identifier uses 2 of the 14 characters, which leaves the 12 named in the message.
const DataCase kDataCases[] = {
    {"fixedThenVariable", "010950110153000317271231" "10AB12\x1d" "210001", "(01)09501101530003(17)271231(10)AB12(21)0001", true},
    {"variableLast", "0109501101530003" "21ABC", "(01)09501101530003(21)ABC", true},
    {"separatorAfterAFixedOne", "0109501101530003\x1d" "10X", "(01)09501101530003(10)X", true},
    {"leadingSeparator", "\x1d" "0109501101530003", "(01)09501101530003", true},
    {"fourDigitIdentifier", "3103001250" "7003271231235" "9", "(3103)001250(7003)2712312359", true},
    {"notGs1Data", "SN0001", "no known application identifier at position 1 (\"SN00\")", false},
    {"wrongCheckDigitRead", "0109501101530004", "(01) GTIN: check digit 4 is wrong, 3 expected", false},
    {"cutShort", "01095011015300", "(01) GTIN: takes 14 digits, not 12", false},
};

INSTANTIATE_TEST_SUITE_P(Gs1, Decoded, ::testing::ValuesIn(kDataCases),
                         [](const ::testing::TestParamInfo<DataCase>& row) { return std::string(row.param.name); });

TEST(Gs1ElementString, CheckDigitsOfPublishedNumbers)
{
    // Weights 3 and 1 alternate from the right: the sum is 47, and 3 more make 50.
    EXPECT_EQ(Gs1ElementString::checkDigit(QStringLiteral("0950110153000")), 3);  // GTIN-14
    // The same weights give 89 here, and 1 more makes 90. The rightmost digit has weight 3
    // whatever the length of the number.
    EXPECT_EQ(Gs1ElementString::checkDigit(QStringLiteral("400638133393")), 1);   // EAN-13 4006381333931
    // A character that is no digit gives -1, which cannot be mistaken for a check digit from 0 to
    // 9.
    EXPECT_EQ(Gs1ElementString::checkDigit(QStringLiteral("12A")), -1);
}

TEST(Gs1ElementString, EncoderFormUsesSquareBrackets)
{
    Gs1ElementString gs1;
    // Also shows that a caller who does not want the message may pass a null error pointer.
    ASSERT_TRUE(gs1.parseBrackets(QStringLiteral("(01)09501101530003(10)AB"), Gs1ElementString::CheckGiven, nullptr));
    EXPECT_EQ(gs1.encoderText(), QStringLiteral("[01]09501101530003[10]AB"));
}

} // namespace
