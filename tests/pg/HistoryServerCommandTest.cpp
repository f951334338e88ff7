// vxmark history on the server: push of a station's file (twice: nothing
// twice), and export, find, info and check reading the server.
#include "PgCluster.h"
#include "VxmarkProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using VxTest::PgCluster;
using VxmarkTest::ProgramRun;

namespace {

class HistoryServerCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(PgCluster::shared().running());
        name = QStringLiteral("push-%1.db3").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        ASSERT_TRUE(QDir(home.path()).mkpath("historyrecord"));
    }

    //! A station's file with the contents (through the sqlite3 shell, as an
    //! older station left it).
    void makeFile(const QStringList& contents)
    {
        QString sql = QStringLiteral("CREATE TABLE markLog (id INTEGER PRIMARY KEY AUTOINCREMENT,type TEXT,name TEXT,"
                                     "content TEXT,date Text,time Text);CREATE INDEX markLog_index ON markLog (id);"
                                     "CREATE INDEX content_index ON markLog (content);");
        for (const QString& c : contents)
            sql += QStringLiteral("INSERT INTO markLog (type,name,content,date,time) VALUES ('Text','serial','%1',"
                                  "'2026/12/24','10:40:59');").arg(c);
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file(), sql});
        ASSERT_TRUE(shell.waitForFinished(10000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    }
    QString file() const { return home.filePath("historyrecord/" + name); }

    ProgramRun history(const QStringList& args)
    {
        return VxmarkTest::runProgram(home.path(), QStringList{"history"} + args + QStringList{"--history-server", PgCluster::shared().url()});
    }

    QTemporaryDir home;
    QString name;
};

TEST_F(HistoryServerCommand, PushTwiceAddsEachContentOnceAndReportsTheRest)
{
    makeFile({"SN 0001", "SN 0002", "SN 0002", "SN 0003"});
    const ProgramRun first = history({"push", file()});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("3 records added, 1 already there")) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("already on the server: 'SN 0002'")) << first.out.toStdString();

    const ProgramRun again = history({"push", name});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("0 records added, 4 already there")) << again.out.toStdString();

    QString rows;
    ASSERT_TRUE(PgCluster::shared().psql(
        QStringLiteral("SELECT content || ':' || state FROM mark_log WHERE history = '%1' ORDER BY id").arg(name), &rows));
    EXPECT_EQ(rows.trimmed(), QStringLiteral("SN 0001:marked\nSN 0002:marked\nSN 0003:marked"));
}

TEST_F(HistoryServerCommand, FindExportInfoAndCheckReadTheServer)
{
    makeFile({"SN 0001", "LOT 5, LINE 2"});
    ASSERT_EQ(history({"push", file()}).exitCode, 0);
    ASSERT_TRUE(PgCluster::shared().psql(QStringLiteral("INSERT INTO mark_log (history, content, station) VALUES "
                                                        "('%1', 'SN 0002', 'station9')").arg(name)));

    const ProgramRun found = history({"find", name, "SN 0001"});
    EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
    EXPECT_TRUE(found.out.contains("2026/12/24 10:40:59  serial  Text")) << found.out.toStdString();
    EXPECT_TRUE(found.err.contains(QStringLiteral("reading history '%1' on ").arg(name))) << found.err.toStdString();
    EXPECT_EQ(history({"find", name, "SN 0404"}).exitCode, 1);

    const QString csv = home.filePath("out.csv");
    const ProgramRun exported = history({"export", name, csv});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("line,type,name,content,date,time\n1,Text,serial,SN 0001,2026/12/24,10:40:59\n"
                                "2,Text,serial,\"LOT 5, LINE 2\",2026/12/24,10:40:59\n"))
        << text.toStdString();

    const ProgramRun info = history({"info", name});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("records: 3\nclaimed and not marked: 1\n  'SN 0002'  claimed by station station9 on "))
        << info.out.toStdString();

    const ProgramRun checked = history({"check", name});
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains("ok (each content once, unique index in place)")) << checked.out.toStdString();
}

TEST_F(HistoryServerCommand, AUrlWithAPasswordIsRefusedAndNotRepeated)
{
    const ProgramRun r = VxmarkTest::runProgram(
        home.path(), {"history", "info", name, "--history-server", "postgresql://vx:hunter2@localhost/vxtest"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("the history server URL holds a password; give it through ~/.pgpass")) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains("hunter2"));
}

} // namespace
