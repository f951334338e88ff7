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
using VxmarkTest::programEnvironment;
using VxmarkTest::programPath;

// What one encode run left behind. The exit code stays -1 when the program did not finish, so a
// check against 0 fails in that case too. Every piece file that could be read lands either in
// pieces, with its parsed header, or in errors, with its name and the reader's message.
struct Pieces {
    int exitCode = -1;
    QString output;
    QList<Laser::Sim::FlatPieceInfo> pieces;
    QStringList errors;
};

// The home and the output folder both lie under dir, so two calls with the same dir share them and
// the second meets the files of the first. The folder is read whatever the exit code was: after a
// refused run the result lists the pieces that were there before.
Pieces encode(const QTemporaryDir& dir, const QStringList& extra)
{
    Pieces result;
    QProcess process;
    QStringList args{"--home", dir.filePath("home"), "encode", examplePath("plate.vxdoc"), "--out", dir.filePath("out")};
    process.setProcessEnvironment(programEnvironment());
    process.start(programPath(), args + extra);
    if (!process.waitForFinished(120000))
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    // Sorting by name gives the order of writing because the numbers are padded with zeros, as in
    // piece-0001.flat.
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
    // Position 0 alone does not mean a whole copy, as the first piece of a split copy has it too;
    // multiPiece tells the two apart.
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
    // Must stop the test here: at(1) needs a second piece, and first, middle and last are three
    // different pieces only from a count of 3 on.
    ASSERT_GE(run.pieces.size(), 3);
    EXPECT_EQ(run.pieces.first().piecePosition, 0u);
    EXPECT_EQ(run.pieces.at(1).piecePosition, 1u);
    EXPECT_EQ(run.pieces.last().piecePosition, 2u);
    for (const Laser::Sim::FlatPieceInfo& piece : run.pieces)
        EXPECT_EQ(piece.multiPiece, 1u);
}

// A folder holding the pieces of an earlier run is refused, so old pieces
// never stand beside new ones; --force clears our piece files and keeps the rest.
TEST(EncodeCommand, FolderInUseNeedsForceWhichReplacesOldPieces)
{
    QTemporaryDir dir;
    // At least three old pieces are needed for the counts below to tell old from new: the run
    // without a limit writes a single one.
    ASSERT_EQ(encode(dir, {"--point-limit", "200"}).pieces.size() >= 3, true);
    QFile note(dir.filePath("out/notes.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("mine");
    note.close();

    // The pieces counted here are those of the first run, read again from the shared folder.
    const Pieces refused = encode(dir, {});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_GE(refused.pieces.size(), 3) << "nothing removed without --force";

    const Pieces forced = encode(dir, {"--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.output.toStdString();
    EXPECT_EQ(forced.pieces.size(), 1) << "only the new run's single piece";
    EXPECT_TRUE(QFile::exists(dir.filePath("out/notes.txt"))) << "files not ours are kept";
}

// The program's options count after the command too.
TEST(EncodeCommand, FieldSizeAfterTheCommandCounts)
{
    QTemporaryDir before, after, none;
    // A missing file reads as empty bytes, so two failed runs would compare equal; the isEmpty
    // check below rules that out.
    auto bytes = [](const QTemporaryDir& d) {
        QFile f(d.filePath("out/piece-0001.flat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Started by hand because encode() can only add options behind the command, and this run needs
    // the option in front of it.
    QProcess first;
    first.start(programPath(), {"--home", before.filePath("home"), "--field-size", "160", "encode",
                                examplePath("plate.vxdoc"), "--out", before.filePath("out")});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_EQ(encode(after, {"--field-size", "160"}).exitCode, 0);
    // The run without the option shows that it has an effect: if it were ignored in both places,
    // the first two files would be equal as well.
    ASSERT_EQ(encode(none, {}).exitCode, 0);
    EXPECT_FALSE(bytes(after).isEmpty());
    EXPECT_EQ(bytes(after), bytes(before));
    EXPECT_NE(bytes(after), bytes(none)) << "160 mm maps to other dots than the default 100 mm";
}

TEST(EncodeCommand, BadPointLimitIsRefused)
{
    QTemporaryDir dir;
    const Pieces run = encode(dir, {"--point-limit", "zero"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.pieces.isEmpty());
}

//! The piece files of `vxmark encode DOC` in order (empty when it failed).
QList<QByteArray> encodedBytes(const QTemporaryDir& dir, const QString& doc, const QString& out, QString* err)
{
    QProcess process;
    // out is a folder name inside dir, so calls with different names keep their pieces apart while
    // sharing one home.
    process.start(programPath(), {"--home", dir.filePath("home"), "encode", doc, "--out", dir.filePath(out)});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        *err = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QList<QByteArray> pieces;
    for (const QString& name : QDir(dir.filePath(out)).entryList({"*.flat"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(out + "/" + name));
        if (file.open(QIODevice::ReadOnly))
            pieces << file.readAll();
    }
    return pieces;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The file is closed
// when the function ends, so the data is written out before a program is started on it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

TEST(EncodeCommand, SplitGroupsAreWrittenAsARunSendsThem)
{
    // A run prints a split group through its members, also inside another
    // group: the same board data as the members standing on their own.
    const QByteArray square = R"({"kind": "path", "id": %1, "layer": 1, "polygons": [[[0,0],[%2,0],[%2,%2],[0,%2]]]})";
    // Each arg() fills the lowest marker left, at every place it occurs: first the id, then all
    // the %2. member(3, 5) is the path with id 3 and the corners (0,0), (5,0), (5,5) and (0,5).
    const auto member = [&](int id, int size) { return QString::fromLatin1(square).arg(id).arg(size).toLatin1(); };
    const QByteArray head = R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [)";
    QTemporaryDir dir;
    // Group 2 holds square 3 and group 4, which holds square 5; square 6 stands outside. Taken in
    // depth-first order that is 3, 5, 6, the order of the flat document. The sizes 5, 8 and 3
    // differ so that the squares can be told apart.
    writeFile(dir.filePath("grouped.vxdoc"),
              head + R"({"kind": "group", "id": 2, "layer": 1, "members": [)" + member(3, 5) + R"(, {"kind": "group",
                  "id": 4, "layer": 1, "members": [)" + member(5, 8) + "]}]}, " + member(6, 3) + "]}");
    writeFile(dir.filePath("flat.vxdoc"), head + member(3, 5) + ", " + member(5, 8) + ", " + member(6, 3) + "]}");
    QString err;
    const QList<QByteArray> grouped = encodedBytes(dir, dir.filePath("grouped.vxdoc"), "grouped", &err);
    // Two failed runs would both give an empty list and compare equal, so each list must be shown
    // to hold something first.
    ASSERT_FALSE(grouped.isEmpty()) << err.toStdString();
    const QList<QByteArray> flat = encodedBytes(dir, dir.filePath("flat.vxdoc"), "flat", &err);
    ASSERT_FALSE(flat.isEmpty()) << err.toStdString();
    EXPECT_EQ(grouped, flat);
}

} // namespace
