// A bad setting of settings.ini in a real start: named once and replaced by
// its default, never obeyed as garbage.
#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintFixture.h"

#include <QDir>

using namespace Print;
using TestSupport::runDueCalls;

namespace {

struct ErrRecorder : PrintErrListener {
    QList<PrintErr::Err> seen;
    void updatePrintErrListener(PrintErr::Err e, const QString&) override { seen.append(e); }
};

struct SpeedRow {
    const char* name;
    const Core::SettingKey* key;
    const char* stored; // as settings.ini holds it
};
void PrintTo(const SpeedRow& row, std::ostream* os) { *os << row.name; }

class BadSpeedBound : public TestSupport::PrintFixture, public ::testing::WithParamInterface<SpeedRow> {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        terminal()->addPrintErrListener(&errors);
    }
    void TearDown() override
    {
        terminal()->removePrintErrListener(&errors);
        PrintFixture::TearDown();
    }
    ErrRecorder errors;
};

// A bound that reads as 0 (or past any speed) used to refuse every run with
// a speed code that blamed the document.
TEST_P(BadSpeedBound, IsReplacedByItsDefaultAndTheRunStarts)
{
    const SpeedRow& row = GetParam();
    Core::Settings::instance()->setValue(*row.key, QString::fromLatin1(row.stored));
    TestSupport::DocBuilder builder;
    builder.addLayer("L0"); // the layer's speed lies inside the default bounds
    builder.addSquare(0, 0, 10);
    App::Application::instance().addDocument(builder.take());

    EXPECT_TRUE(terminal()->startPrint());
    ASSERT_TRUE(runDueCalls(40));
    EXPECT_FALSE(errors.seen.contains(PrintErr::MarkSpeedTooHigh));
    EXPECT_FALSE(errors.seen.contains(PrintErr::MarkSpeedTooLow));
    const QString named = QStringLiteral("%1=%2 is not allowed").arg(row.key->key().section('/', 1), row.stored);
    int warnings = 0;
    for (const QString& line : Core::ConsoleSingleton::instance()->capturedLines())
        warnings += line.contains(named);
    EXPECT_EQ(warnings, 1) << Core::ConsoleSingleton::instance()->capturedLines().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, BadSpeedBound,
                         ::testing::Values(SpeedRow{"maximumZero", &Core::Setting::maxMarkSpeed, "0"},
                                           SpeedRow{"maximumWord", &Core::Setting::maxMarkSpeed, "fast"},
                                           SpeedRow{"maximumNegative", &Core::Setting::maxMarkSpeed, "-1"},
                                           SpeedRow{"maximumFraction", &Core::Setting::maxMarkSpeed, "12.5"},
                                           SpeedRow{"minimumPastTheRange", &Core::Setting::minMarkSpeed, "5000000"}),
                         [](const ::testing::TestParamInfo<SpeedRow>& row) { return std::string(row.param.name); });

// Bounds each allowed alone whose lowest speed lies above the highest: every
// speed is refused, so every run was, with a code that blamed the document.
struct CrossedRow {
    const char* name;
    const char* minimum; // as settings.ini holds them; null: absent
    const char* maximum;
    const char* message; // a part of the one warning
};
void PrintTo(const CrossedRow& row, std::ostream* os) { *os << row.name; }

class CrossedSpeedBounds : public TestSupport::PrintFixture, public ::testing::WithParamInterface<CrossedRow> {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        terminal()->addPrintErrListener(&errors);
    }
    void TearDown() override
    {
        terminal()->removePrintErrListener(&errors);
        PrintFixture::TearDown();
    }
    ErrRecorder errors;
};

TEST_P(CrossedSpeedBounds, AreNamedTogetherAndBothDefaultsAreUsed)
{
    const CrossedRow& row = GetParam();
    Core::Settings* settings = Core::Settings::instance();
    if (row.minimum)
        settings->setValue(Core::Setting::minMarkSpeed, QString::fromLatin1(row.minimum));
    if (row.maximum)
        settings->setValue(Core::Setting::maxMarkSpeed, QString::fromLatin1(row.maximum));
    TestSupport::DocBuilder builder;
    builder.addLayer("L0"); // the layer's speed lies inside the default bounds
    builder.addSquare(0, 0, 10);
    App::Application::instance().addDocument(builder.take());

    EXPECT_TRUE(terminal()->startPrint());
    ASSERT_TRUE(runDueCalls(40));
    EXPECT_FALSE(errors.seen.contains(PrintErr::MarkSpeedTooHigh));
    EXPECT_FALSE(errors.seen.contains(PrintErr::MarkSpeedTooLow));
    const QStringList lines = Core::ConsoleSingleton::instance()->capturedLines();
    QStringList warned;
    for (const QString& line : lines)
        if (line.contains("minMarkSpeed="))
            warned << line;
    ASSERT_EQ(warned.size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(warned.first().contains(QString::fromUtf8(row.message))) << warned.first().toStdString();
    EXPECT_TRUE(warned.first().contains(QDir::toNativeSeparators(settings->settingsFilePath())))
        << warned.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CrossedSpeedBounds,
    ::testing::Values(CrossedRow{"minimumAboveMaximum", "500", "200",
                                 "[MarkControl] minMarkSpeed=500 is above maxMarkSpeed=200; the defaults "
                                 "minMarkSpeed=1 and maxMarkSpeed=10000 are used."},
                      CrossedRow{"minimumAboveTheDefaultMaximum", "20000", nullptr,
                                 "minMarkSpeed=20000 is above maxMarkSpeed=10000"}),
    [](const ::testing::TestParamInfo<CrossedRow>& row) { return std::string(row.param.name); });

} // namespace
