// vxmark encode writes the pieces a run would send: every file is a valid
// piece, in order, and a small point limit cuts a copy into several.
#include "VxmarkProcess.h"

#include "laser/sim/FlatPieceReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::examplePath;
using VxmarkTest::programPath;

struct Pieces {
    int exitCode = -1;
    QString output;
    QList<Laser::Sim::FlatPieceInfo> pieces;
    QStringList errors;
};

Pieces encode(const QTemporaryDir& dir, const QStringList& extra)
{
    Pieces result;
    QProcess process;
    QStringList args{"--home", dir.filePath("home"), "encode", examplePath("plate.vxdoc"), "--out", dir.filePath("out")};
    process.start(programPath(), args + extra);
    if (!process.waitForFinished(120000))
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    const QStringList files = QDir(dir.filePath("out")).entryList({"*.flat"}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath("out/" + name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Laser::Sim::FlatPieceReader reader(file.readAll());
        if (reader.isValid())
            result.pieces.append(reader.piece());
        else
            result.errors.append(name + ": " + reader.error().message);
    }
    return result;
}

TEST(EncodeCommand, OneValidSinglePiecePerCopy)
{
    QTemporaryDir dir;
    const Pieces run = encode(dir, {"--copies", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join("\n").toStdString();
    ASSERT_EQ(run.pieces.size(), 2);
    for (const Laser::Sim::FlatPieceInfo& piece : run.pieces) {
        EXPECT_EQ(piece.multiPiece, 0u);
        EXPECT_EQ(piece.piecePosition, 0u);
    }
    EXPECT_EQ(run.output.count('\n'), 2); // one summary line per piece
}

TEST(EncodeCommand, PointLimitCutsACopyIntoFirstMiddleAndLastPieces)
{
    QTemporaryDir dir;
    const Pieces run = encode(dir, {"--point-limit", "200"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join("\n").toStdString();
    ASSERT_GE(run.pieces.size(), 3);
    EXPECT_EQ(run.pieces.first().piecePosition, 0u);
    EXPECT_EQ(run.pieces.at(1).piecePosition, 1u);
    EXPECT_EQ(run.pieces.last().piecePosition, 2u);
    for (const Laser::Sim::FlatPieceInfo& piece : run.pieces)
        EXPECT_EQ(piece.multiPiece, 1u);
}

TEST(EncodeCommand, BadPointLimitIsRefused)
{
    QTemporaryDir dir;
    const Pieces run = encode(dir, {"--point-limit", "zero"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.pieces.isEmpty());
}

} // namespace
