// The marking API goes through the same history manager as vxmark: with
// VX_HISTORY_SERVER its runs claim on the server and draw from its
// counters. The API is driven through the Python package over the built
// library (not in sanitizer builds: a sanitized library cannot be loaded
// into the interpreter).
#include "PgCluster.h"

#include "print/history/HistoryStorePg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace {

using VxTest::PgCluster;

// Runs the whole path once: a document and a board file go into a temporary home, the server's
// counter is preset, a Python child process marks the document, and its output and the server's
// log rows must then tell the same story.
TEST(MarkingApiOnServer, ARunClaimsAndDrawsOnTheServer)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString source = qEnvironmentVariable("VX_SOURCE_DIR");
    QFile example(QDir(source).filePath("examples/serial-plate.vxdoc"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(example.readAll()).object();
    QJsonObject document = json["document"].toObject();
    document["printMode"] = QJsonObject{{"mode", 0}, {"staticParams", QJsonObject{{"mode", 2}}}};
    document["printCount"] = QJsonObject{{"total", 3}, {"finishedCount", 0}};
    // toObject() returned a copy, so the changed object has to be put back; the same holds for
    // history and serial below.
    json["document"] = document;
    QJsonArray entities = json["entities"].toArray();
    QJsonObject serial = entities[0].toObject();
    // The text is the fixed part followed by the counter value padded to three digits, so value 8
    // gives "API 008".
    serial["segments"] = QJsonArray{QJsonObject{{"type", "fixed"}, {"text", "API "}},
                                    QJsonObject{{"type", "serial"}, {"digits", 3}, {"counter", "api"}}};
    QJsonObject history = serial["history"].toObject();
    // This name is also the history key in the SQL below; the two must stay equal or the run would
    // not meet the preset counter.
    history["outputPath"] = "api.db3";
    serial["history"] = history;
    // Only this one entity is kept, so the three marks of printCount yield exactly three texts.
    json["entities"] = QJsonArray{serial};
    QFile doc(home.filePath("api.vxdoc"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write(QJsonDocument(json).toJson());
    // Closing flushes the file, which the child process opens by name later.
    doc.close();
    QFile board(home.filePath("board.json"));
    ASSERT_TRUE(board.open(QIODevice::WriteOnly));
    board.write("{\"timeFactor\": 0}\n");
    board.close();
    // Values drawn before by another station: the API's run continues after them.
    const Print::HistoryStorePg tables(PgCluster::shared().url(), QStringLiteral("api.db3"));
    ASSERT_TRUE(tables.isConnected()) << tables.errorText().toStdString();
    // Old rows go first, so the final query sees this run only. The stored 8 is the next value to
    // hand out: the run gets 8, 9 and 10.
    ASSERT_TRUE(PgCluster::shared().psql(QStringLiteral("DELETE FROM mark_counter WHERE history = 'api.db3'; "
                                                        "DELETE FROM mark_log WHERE history = 'api.db3'; "
                                                        "INSERT INTO mark_counter VALUES ('api.db3', 'api', 8)")));

    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VX_HOME", home.path());
    env.insert("VX_HISTORY_SERVER", PgCluster::shared().url());
    env.insert("VXMARK_LIBRARY", QDir(QCoreApplication::applicationDirPath()).filePath("../markapi/libQuorvel.so"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    python.setProcessEnvironment(env);
    python.start("python3", {QDir(source).filePath("tests/pg/api_on_server.py"), doc.fileName()});
    // The limit is two minutes; a python3 that cannot be started also ends here.
    ASSERT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("API 008,API 009,API 010"));

    QString rows;
    // Ordering by id makes the joined string follow the order in which the rows were numbered.
    ASSERT_TRUE(PgCluster::shared().psql(
        QStringLiteral("SELECT string_agg(content || ':' || state, ',' ORDER BY id) FROM mark_log WHERE history = 'api.db3'"), &rows));
    EXPECT_EQ(rows.trimmed(), QStringLiteral("API 008:marked,API 009:marked,API 010:marked"));
}

} // namespace

#endif
