// vxmark mark --render: a plain file name shows the run's last mark (what
// one plate looks like), a number pattern gives one picture per mark;
// --render-sheet puts every mark on one contact sheet.
#include "VxmarkProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::examplePath;
using VxmarkTest::ProgramRun;

//! Marks a fresh copy of the plate `count` times in its own home, rendering
//! to render (relative to the home) at a small fixed scale; more options in extra.
ProgramRun markPlate(const QTemporaryDir& home, const QString& render, const QStringList& extra = {},
                     int count = 3)
{
    const QString plate = home.filePath(QStringLiteral("plate.vxdoc"));
    if (!QFile::copy(examplePath("plate.vxdoc"), plate))
        return {};
    QFile::setPermissions(plate, QFile::ReadOwner | QFile::WriteOwner);
    return VxmarkTest::runProgram(home.path(), QStringList{QStringLiteral("mark"), plate, QStringLiteral("--count"),
                                                           QString::number(count), QStringLiteral("--time-factor"),
                                                           QStringLiteral("0"), QStringLiteral("--render"),
                                                           home.filePath(render), QStringLiteral("--render-scale"),
                                                           QStringLiteral("8")}
                                                   + extra);
}

TEST(RenderCommand, APlainNameShowsTheLastMarkOnly)
{
    QTemporaryDir plain;
    QTemporaryDir each;
    ASSERT_TRUE(plain.isValid() && each.isValid());
    const ProgramRun one = markPlate(plain, QStringLiteral("plate.png"));
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.contains(QLatin1String("rendered: "))) << one.out.toStdString();
    EXPECT_TRUE(one.out.contains(QLatin1String("plate.png (mark 3)"))) << one.out.toStdString();
    const ProgramRun per = markPlate(each, QStringLiteral("m-%d.png"));
    ASSERT_EQ(per.exitCode, 0) << per.err.toStdString();

    const QImage picture(plain.filePath(QStringLiteral("plate.png")));
    ASSERT_FALSE(picture.isNull());
    // The same plate marked the same way: the picture is mark 3's, not marks 1 to 3 on top of each other.
    EXPECT_EQ(picture, QImage(each.filePath(QStringLiteral("m-3.png"))).convertToFormat(picture.format()));
    EXPECT_NE(picture, QImage(each.filePath(QStringLiteral("m-1.png"))).convertToFormat(picture.format()));
}

TEST(RenderCommand, TheContactSheetHoldsEveryMark)
{
    QTemporaryDir one;
    QTemporaryDir six;
    ASSERT_TRUE(one.isValid() && six.isValid());
    const ProgramRun single = markPlate(one, QStringLiteral("plate.png"),
                                        {QStringLiteral("--render-sheet"), one.filePath(QStringLiteral("sheet.png"))}, 1);
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
    const ProgramRun r = markPlate(six, QStringLiteral("plate.png"),
                                   {QStringLiteral("--render-sheet"), six.filePath(QStringLiteral("sheet.png"))}, 6);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("sheet.png (6 marks)"))) << r.out.toStdString();
    const QImage oneMark(one.filePath(QStringLiteral("sheet.png")));
    const QImage sixMarks(six.filePath(QStringLiteral("sheet.png")));
    ASSERT_FALSE(oneMark.isNull() || sixMarks.isNull());
    // Six pictures of the size of one, side by side.
    EXPECT_GE(double(sixMarks.width()) * sixMarks.height(), 5.0 * oneMark.width() * oneMark.height());
}

struct PatternCase
{
    const char* name;
    const char* pattern;   //!< --render, relative to the home
    QStringList files;     //!< expected in the home's out/ folder, one per mark
};

class RenderPatternTest : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(RenderPatternTest, OnePicturePerMarkNumberedAsThePatternSays)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ProgramRun r = markPlate(home, QLatin1String(GetParam().pattern));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList files = QDir(home.filePath(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, GetParam().files);
}

const PatternCase kPatternCases[] = {
    {"zeroPadded", "out/plate-%03d.png", {"plate-001.png", "plate-002.png", "plate-003.png"}},
    {"plainNumber", "out/%d.png", {"1.png", "2.png", "3.png"}},
    {"numberInTheMiddle", "out/m%02d-plate.png", {"m01-plate.png", "m02-plate.png", "m03-plate.png"}},
};

INSTANTIATE_TEST_SUITE_P(Render, RenderPatternTest, ::testing::ValuesIn(kPatternCases),
                         [](const ::testing::TestParamInfo<PatternCase>& row) { return std::string(row.param.name); });

} // namespace
