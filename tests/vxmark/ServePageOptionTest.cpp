// vxmark serve --http: a value that is no address and port is a wrong
// command line, refused before the station starts (no token made).
#include "VxmarkProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each row's --http value goes into its own serve run, in an empty home with --modbus off, and the
// command line must be turned down with exit code 2. The same value is put into the expected
// message, so the program has to quote it back exactly as it was given.
struct HttpOptionRow
{
    const char* name;
    const char* value;
};

class ServePageOption : public ::testing::TestWithParam<HttpOptionRow>
{
};

TEST_P(ServePageOption, WrongValueIsAUsageError)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const VxmarkTest::ProgramRun run = VxmarkTest::runProgram(
        home.path(), {QStringLiteral("serve"), QStringLiteral("--modbus"), QStringLiteral("off"), QStringLiteral("--http"),
                      QString::fromUtf8(GetParam().value)});
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("--http wants HOST:PORT")
                                 + QStringLiteral(" with an IP address and a port 0 to 65535, or a port, not '%1'")
                                       .arg(QString::fromUtf8(GetParam().value))))
        << run.err.toStdString();
    // The home was new, so a station.token in it could only come from this run.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("station.token"))));
}

// The ports sit just outside the range: 65536 is one above the largest and -1 one below the
// smallest. Row names become part of the test names, so they must differ and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ServePageOption,
                         ::testing::Values(HttpOptionRow{"HostName", "station:8080"},
                                           HttpOptionRow{"PortTooLarge", "127.0.0.1:65536"},
                                           HttpOptionRow{"NegativePort", "127.0.0.1:-1"},
                                           HttpOptionRow{"PortNotANumber", "127.0.0.1:http"},
                                           HttpOptionRow{"NoPort", "127.0.0.1:"},
                                           HttpOptionRow{"Empty", ""}),
                         [](const ::testing::TestParamInfo<HttpOptionRow>& row) { return std::string(row.param.name); });

} // namespace
