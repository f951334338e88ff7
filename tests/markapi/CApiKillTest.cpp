// A C program marking through the plain C interface, killed with SIGKILL
// again and again on one document: no serial its finish callback reported
// is marked by a later run, and each run continues at most one mark after
// the last one reported (the progress journal of the run, as vxmark mark
// keeps it). With the history on, a run that did not continue would be
// refused as a duplicate; without it, it would mark the serials again.
#include "../vxmark/VxmarkProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

struct CKillCase {
    const char* name;
    bool history; //!< the serial entity records its contents
};
void PrintTo(const CKillCase& c, std::ostream* os) { *os << c.name; }

const CKillCase kCases[] = {{"serialWithHistory", true}, {"serialWithoutHistory", false}};

const int kKills = 8;

//! The serial numbers of the "mark N: SN 0001 | ..." lines.
QList<int> reportedSerials(const QString& out)
{
    static const QRegularExpression line(QStringLiteral("^mark \\d+: SN (\\d{4})"), QRegularExpression::MultilineOption);
    QList<int> serials;
    for (auto it = line.globalMatch(out); it.hasNext();)
        serials << it.next().captured(1).toInt();
    return serials;
}

class CApiKill : public ::testing::TestWithParam<CKillCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QFile source(VxmarkTest::examplePath("serial-plate.vxdoc"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(source.readAll()).object();
        // Continuous marking without a count: the run goes on until the kill.
        QJsonObject document = json["document"].toObject();
        QJsonObject mode = document["printMode"].toObject();
        QJsonObject staticParams = mode["staticParams"].toObject();
        staticParams["mode"] = 2;
        mode["staticParams"] = staticParams;
        document["printMode"] = mode;
        json["document"] = document;
        if (!GetParam().history) {
            QJsonArray entities = json["entities"].toArray();
            QJsonObject serial = entities[0].toObject();
            serial.remove(QStringLiteral("history"));
            entities[0] = serial;
            json["entities"] = entities;
        }
        QFile doc(docPath());
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write(QJsonDocument(json).toJson());
        QFile board(home.filePath(QStringLiteral("board.json")));
        ASSERT_TRUE(board.open(QIODevice::WriteOnly));
        board.write("{\"timeFactor\": 0.02}\n");
    }
    QString docPath() const { return home.filePath(QStringLiteral("plate.vxdoc")); }

    QTemporaryDir home;
};

TEST_P(CApiKill, NoReportedSerialIsMarkedAgainAfterAKill)
{
    std::mt19937 random(20270101);
    std::uniform_int_distribution<int> marksBeforeKill(1, 4);
    QSet<int> marked;
    int lastReported = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess process;
        QProcessEnvironment env = VxmarkTest::programEnvironment();
        env.insert(QStringLiteral("VX_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VX_CAPI_CLIENT), {QStringLiteral("endless"), docPath()});
        ASSERT_TRUE(process.waitForStarted(10000));
        const int wanted = marksBeforeKill(random);
        QString out;
        for (int slices = 0; reportedSerials(out).size() < wanted && process.state() == QProcess::Running && slices < 600;
             ++slices) {
            process.waitForReadyRead(50);
            out += QString::fromUtf8(process.readAllStandardOutput());
        }
        ASSERT_EQ(process.state(), QProcess::Running) << out.toStdString()
                                                       << process.readAllStandardError().toStdString();
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
        out += QString::fromUtf8(process.readAllStandardOutput());

        const QList<int> serials = reportedSerials(out);
        ASSERT_GE(serials.size(), wanted) << out.toStdString();
        EXPECT_GE(serials.first(), lastReported + 1) << out.toStdString();
        EXPECT_LE(serials.first(), lastReported + 2) << out.toStdString();
        for (int serial : serials) {
            EXPECT_FALSE(marked.contains(serial)) << "serial " << serial << " marked twice\n" << out.toStdString();
            marked.insert(serial);
            lastReported = serial;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, CApiKill, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CKillCase>& row) { return std::string(row.param.name); });

} // namespace
