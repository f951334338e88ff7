// The board library's check of a piece before it is sent: what the print
// module learns of a piece without the simulated board.
#include "sim/SimPieceBuilder.h"
#include "laser/FlatPieceCheck.h"

#include <gtest/gtest.h>

namespace {

using Laser::FlatPieceCheck;
using namespace SimTest;

struct CheckCase
{
    const char* name;
    QByteArray piece;
    bool valid;
    bool documentEnd;
    const char* error; //!< part of the error text (rule and byte); "" for a valid piece
};

class FlatPieceCheckTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(FlatPieceCheckTest, TellsValidityErrorAndDocumentEnd)
{
    const CheckCase& c = GetParam();
    const FlatPieceCheck check(c.piece);
    EXPECT_EQ(check.isValid(), c.valid) << check.error().toStdString();
    EXPECT_EQ(check.isDocumentEnd(), c.documentEnd);
    if (c.valid)
        EXPECT_TRUE(check.error().isEmpty());
    else
        EXPECT_TRUE(check.error().contains(QLatin1String(c.error))) << check.error().toStdString();
}

QByteArray withWrongComplement()
{
    QByteArray bytes = oneLinePiece();
    bytes[4] = char(bytes[4] ^ 1);
    return bytes;
}

const CheckCase kCases[] = {
    {"singlePiece", oneLinePiece(), true, true, ""},
    {"firstOfSeveral", singleSegmentPiece({jumpTo(0, 0)}, PieceFlags{1, 0, 0}), true, false, ""},
    {"lastOfSeveral", singleSegmentPiece({jumpTo(0, 0)}, PieceFlags{1, 2, 0}), true, true, ""},
    {"cutShort", oneLinePiece().left(100), false, false, "at byte 0: totalBytes 228 differs from the piece length 100"},
    {"wrongComplement", withWrongComplement(), false, false, "at byte 4: totalBytesCheck"},
    {"empty", QByteArray(), false, false, "truncated piece header"},
};

INSTANTIATE_TEST_SUITE_P(Pieces, FlatPieceCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& row) { return std::string(row.param.name); });

} // namespace
