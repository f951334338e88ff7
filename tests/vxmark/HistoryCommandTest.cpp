// vxmark with history, as a user runs it: records of a run read by the
// sqlite3 shell, reruns refused or skipped, the problem codes of bad files,
// and the history commands.
#include "VxmarkProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using VxmarkTest::examplePath;
using VxmarkTest::ProgramRun;

namespace {

//! The lines of vxmark itself (the print module's log lines start with a level).
QStringList ownLines(const QString& err)
{
    // Log lines on stderr start with a level and blank lines are dropped, so a test can require
    // exactly one message from the program itself even when the print module has logged something.
    return err.split('\n', Qt::SkipEmptyParts).filter(QRegExp("^vxmark"));
}

// Exit code and both streams in one string, streamed into assertions so that a failed run explains
// itself in the test log.
QString text(const ProgramRun& r)
{
    return "exit " + QString::number(r.exitCode) + "\nstdout:\n" + r.out + "stderr:\n" + r.err;
}

// Each test gets its own temporary home with a fresh copy of the example document. The program
// runs with that home, so documents, settings and history files of one test can't reach another.
// The helpers either run the program or look at what it left on disk: the document through Qt's
// JSON classes, the history through the sqlite3 shell, independently of the program's own reading
// code.
class HistoryCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QFile::copy(examplePath("serial-plate.vxdoc"), doc()));
        // QFile::copy takes over the permissions of the source, which may be read-only. The copy
        // has to be writable because the tests edit it and a run saves the next serial into it.
        QFile::setPermissions(doc(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QString doc() const { return home.filePath("doc.vxdoc"); }
    // The fixture never creates this file; it appears with the first recorded mark, at the place
    // the example document leads to.
    QString db() const { return home.filePath("historyrecord/serial-plate.db3"); }
    ProgramRun run(const QStringList& args) { return VxmarkTest::runProgram(home.path(), args); }
    ProgramRun mark(int count, const QStringList& more = {})
    {
        return run(QStringList{"--time-factor", "0", "mark", doc(), "--count", QString::number(count), "--start-mode", "2"}
                   + more);
    }
    //! Changes the history object of the serial text (the first entity).
    void editHistory(const std::function<void(QJsonObject&)>& edit)
    {
        // An assertion that fails in here only leaves this helper, not the calling test. Tests
        // that depend on the edit notice through their later checks.
        QFile f(doc());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonArray entities = json["entities"].toArray();
        QJsonObject first = entities[0].toObject();
        QJsonObject history = first["history"].toObject();
        edit(history);
        // QJsonObject and QJsonArray hand out copies, so the edited object has to be stored back
        // level by level: history into the entity, the entity into the array, the array into the
        // document. Leaving out one step would lose the edit silently.
        first["history"] = history;
        entities[0] = first;
        json["entities"] = entities;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(json).toJson());
    }
    //! The serial's next value as saved in the document.
    int savedSerial()
    {
        // Reads the first serial segment of the first entity. It holds the value the next mark
        // will use: after marking SN 0001 to SN 0003 it is 4. With no serial segment the result is
        // -1, which no test expects.
        QFile f(doc());
        f.open(QIODevice::ReadOnly);
        const QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
        for (const QJsonValue s : json["entities"].toArray()[0].toObject()["segments"].toArray()) {
            if (s.toObject()["type"].toString() == "serial")
                return s.toObject()["current"].toInt();
        }
        return -1;
    }
    //! What the sqlite3 shell answers to a statement on a file.
    static QString shell(const QString& file, const QString& sql)
    {
        // Only standard output is returned. A statement that fails therefore gives an empty or
        // shortened answer, which then differs from the expected text. A missing sqlite3 program
        // ends in the "did not finish" answer too, since waiting for a process that never started
        // returns false.
        QProcess p;
        p.start("sqlite3", {file, sql});
        if (!p.waitForFinished(10000))
            return "(sqlite3 did not finish)";
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QTemporaryDir home;
};

TEST_F(HistoryCommand, TwentyMarksLeaveTwentyRowsThatTheShellReads)
{
    const ProgramRun r = mark(20);
    ASSERT_EQ(r.exitCode, 0) << text(r).toStdString();
    // The serials are padded to four digits, so the text order used by MIN and MAX agrees with the
    // number order. Twenty distinct contents out of twenty rows rule out a double record. The
    // shell separates the columns with a bar.
    EXPECT_EQ(shell(db(), "SELECT COUNT(*), MIN(content), MAX(content), COUNT(DISTINCT content) FROM markLog"),
              "20|SN 0001|SN 0020|20");
    EXPECT_EQ(shell(db(), "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(r.out.contains("history: 20 new records in " + db())) << r.out.toStdString();
}

TEST_F(HistoryCommand, RerunFromAnEarlierSerialIsRefusedUnlessDuplicatesAreAllowed)
{
    ASSERT_EQ(mark(3).exitCode, 0);
    // Puts the document back to serial 1 while the history keeps SN 0001 to SN 0003, so the next
    // run begins with a content that is already recorded.
    ASSERT_TRUE(QFile::remove(doc()) && QFile::copy(examplePath("serial-plate.vxdoc"), doc()));
    QFile::setPermissions(doc(), QFile::ReadOwner | QFile::WriteOwner);

    const ProgramRun refused = mark(3);
    EXPECT_EQ(refused.exitCode, 1);
    const QStringList lines = ownLines(refused.err);
    ASSERT_EQ(lines.size(), 1) << text(refused).toStdString();
    const QString& line = lines.first();
    EXPECT_TRUE(line.startsWith("vxmark: history: 'SN 0001' of entity 'serial' is already in " + db() + ", first marked on "))
        << text(refused).toStdString();
    EXPECT_TRUE(line.endsWith("(code 4)"));
    // The refusal must leave no trace: still three rows, and the serial in the document still at
    // 1.
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM markLog"), "3");
    EXPECT_EQ(savedSerial(), 1);

    // Marks SN 0001 and SN 0002 a second time. The serial was left at 1 by the refused run, so SN
    // 0002 now has two rows.
    const ProgramRun allowed = mark(2, {"--allow-duplicates"});
    EXPECT_EQ(allowed.exitCode, 0) << text(allowed).toStdString();
    EXPECT_TRUE(allowed.out.contains("marked again (--allow-duplicates)"));
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM markLog WHERE content = 'SN 0002'"), "2");
}

TEST_F(HistoryCommand, RerunWithSkipMarksTheNextFreeContentsAndSavesTheSerial)
{
    editHistory([](QJsonObject& h) {
        h["skipDuplicated"] = true;
        h["trySkipDuplicatedCount"] = 100;
    });
    ASSERT_EQ(mark(3).exitCode, 0);
    QFile::remove(home.filePath("copy.vxdoc"));
    // The document again at serial 1, with contents 1 to 3 in the history.
    ASSERT_TRUE(QFile::copy(doc(), home.filePath("copy.vxdoc")));
    // An edit that changes nothing, but it rewrites the document in Qt's indented JSON form. The
    // byte replacement below depends on that form, with one blank after the colon.
    editHistory([](QJsonObject&) {});
    {
        QFile f(doc());
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        f.close();
        bytes.replace("\"current\": 4", "\"current\": 1");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    // Guards the text replacement: had it matched nothing, the serial would still be 4 and the run
    // below would have nothing to skip.
    ASSERT_EQ(savedSerial(), 1);
    // Starts at serial 1 with 1 to 3 taken, so the two marks get SN 0004 and SN 0005 and the saved
    // serial becomes 6. The count covers marks made, not contents skipped.
    const ProgramRun r = mark(2);
    ASSERT_EQ(r.exitCode, 0) << text(r).toStdString();
    EXPECT_TRUE(r.out.contains("vxmark: history: skipped 'SN 0001' of entity 'serial' (already in " + db()
                               + "); marking 'SN 0004' instead"))
        << r.out.toStdString();
    EXPECT_EQ(shell(db(), "SELECT group_concat(content, ',') FROM markLog"), "SN 0001,SN 0002,SN 0003,SN 0004,SN 0005");
    EXPECT_EQ(savedSerial(), 6);
}

// One way in which a history file can be unusable. The test first brings the file into the state
// given by the enum, then expects the problem code and the text in the program's single line.
struct ProblemRow {
    const char* name;
    const char* outputPath;   // @H: the home
    enum File { None, Corrupt, ReadOnly, Locked, ExtraColumn, NoIndexes, ZeroedPage } file; // what is done to the file first
    int code;
    const char* says;         // part of the line
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ProblemRow& row, std::ostream* os) { *os << row.name; }

class HistoryProblem : public HistoryCommand, public ::testing::WithParamInterface<ProblemRow> {
protected:
    void TearDown() override
    {
        // The flag has to go before the temporary home is destroyed, because an immutable file
        // can't be deleted even by root. GoogleTest runs TearDown before the fixture's members are
        // destroyed, and also after a skipped or failed test.
        if (immutable)
            QProcess::execute("chattr", {"-i", path});
        // End of input makes the shell exit, which drops its open transaction and with it the lock
        // on the file.
        if (locker.state() != QProcess::NotRunning) {
            locker.closeWriteChannel();
            locker.waitForFinished(5000);
        }
    }
    //! A history file with one row, made by the sqlite3 shell.
    void makeHistoryFile()
    {
        // This table has no indexes. That is enough for the read-only and locked cases, which
        // expect the message that the file cannot be opened and not one about the schema.
        QProcess p;
        p.start("sqlite3", {path, "CREATE TABLE markLog (id INTEGER PRIMARY KEY AUTOINCREMENT,type TEXT,name TEXT,"
                                  "content TEXT,date Text,time Text); INSERT INTO markLog (content) VALUES ('old');"});
        ASSERT_TRUE(p.waitForFinished(10000));
    }
    //! A history file as vxmark makes it, 3000 rows, then changed by the shell's sql.
    void makeFullSchemaFile(const QString& sql)
    {
        QProcess p;
        // The recursive query counts from 1 to 3000 and stores 'OLD 1' to 'OLD 3000', which makes
        // the file several pages long. The caller's sql is appended to the same argument, so it
        // runs last, on the filled table.
        p.start("sqlite3", {path, "CREATE TABLE markLog (id INTEGER PRIMARY KEY AUTOINCREMENT,type TEXT,name TEXT,"
                                  "content TEXT,date Text,time Text); CREATE INDEX markLog_index ON markLog (id); "
                                  "CREATE INDEX content_index ON markLog (content); WITH RECURSIVE c(x) AS (SELECT 1 "
                                  "UNION ALL SELECT x+1 FROM c WHERE x<3000) INSERT INTO markLog(type,name,content) "
                                  "SELECT 'Text','old','OLD '||x FROM c; " + sql});
        ASSERT_TRUE(p.waitForFinished(10000));
        // A failed statement must stop the setup here; otherwise the case could go on with a file
        // that lacks the intended damage.
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // Kept as a member because the helpers and TearDown need it. The test sets it before any of
    // them uses it.
    QString path;
    bool immutable = false;
    QProcess locker;
};

TEST_P(HistoryProblem, RefusesTheRunWithOneLineAndWritesNothing)
{
    const ProblemRow& row = GetParam();
    // For the case without a file this is empty, so the document then names no history file at
    // all.
    path = QString(row.outputPath).replace("@H", home.path());
    editHistory([&](QJsonObject& h) { h["outputPath"] = path; });
    switch (row.file) {
    case ProblemRow::None:
        break;
    case ProblemRow::Corrupt: {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes fill a whole page but lack the header every SQLite file starts with. The
        // braces around the case close the file, and so flush it, before the program runs.
        f.write(QByteArray(4096, 'Z'));
        break;
    }
    case ProblemRow::ReadOnly: {
        makeHistoryFile();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // Root may write in spite of the permission bits, so the immutable flag stands in for
        // them. The member becomes true only if chattr succeeded, and TearDown clears the flag
        // only then.
        if (geteuid() == 0)
            immutable = QProcess::execute("chattr", {"+i", path}) == 0;
        // Tests the protection itself: if the file still opens for appending, the case can't be
        // set up here and is skipped. Nothing is written by the probe.
        QFile probe(path);
        if (probe.open(QIODevice::Append))
            GTEST_SKIP() << "this user can write any file and the file system has no immutable flag";
        break;
    }
    case ProblemRow::Locked: {
        makeHistoryFile();
        locker.start("sqlite3", {path});
        ASSERT_TRUE(locker.waitForStarted(5000));
        // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first change. The
        // shell's input stays open, so the transaction and the lock last until TearDown.
        locker.write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
        QByteArray out;
        // The word comes back only after the shell has got past the BEGIN before it, so the
        // program can't start too early. Output may arrive in pieces and is collected; five
        // seconds without any end the loop, and the assertion then fails.
        while (!out.contains("locked") && locker.waitForReadyRead(5000))
            out += locker.readAllStandardOutput();
        ASSERT_TRUE(out.contains("locked"));
        break;
    }
    case ProblemRow::ExtraColumn:
        makeFullSchemaFile("ALTER TABLE markLog ADD COLUMN station TEXT;");
        break;
    case ProblemRow::NoIndexes:
        makeFullSchemaFile("DROP INDEX markLog_index; DROP INDEX content_index;");
        break;
    case ProblemRow::ZeroedPage: {
        makeFullSchemaFile("");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The zeroed range covers bytes 20480 to 24575. A file larger than 24576 bytes keeps its
        // size, so the case is a damaged page inside the file and not an appended one. Opening
        // with ReadWrite leaves the other pages as they were.
        ASSERT_GT(f.size(), 6 * 4096);
        f.seek(5 * 4096); // a page of the table's rows
        f.write(QByteArray(4096, '\0'));
        break;
    }
    }
    // A file that can't be opened counts as empty. For the cases without a file, the comparison at
    // the end thus also shows that the run left none with contents behind.
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray fileBefore = bytes(path);
    const QByteArray docBefore = bytes(doc());

    const ProgramRun r = mark(3);
    EXPECT_EQ(r.exitCode, 1) << text(r).toStdString();
    const QStringList lines = ownLines(r.err);
    ASSERT_EQ(lines.size(), 1) << text(r).toStdString();
    const QString& line = lines.first();
    EXPECT_TRUE(line.startsWith("vxmark: history: ")) << text(r).toStdString();
    EXPECT_TRUE(line.contains(QString(row.says).replace("@H", home.path()))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QString(" (code %1)").arg(row.code))) << line.toStdString();
    // The problem must be found before the first mark, not after a part has been marked without a
    // record.
    EXPECT_FALSE(r.out.contains("mark 1:"));
    EXPECT_EQ(bytes(path), fileBefore);
    EXPECT_EQ(bytes(doc()), docBefore);
}

// Code 1 is for a document that names no history file; every other case here has code 2. The row
// names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, HistoryProblem,
    ::testing::Values(
        ProblemRow{"noFile", "", ProblemRow::None, 1, "entity 'serial' records its contents but names no history file"},
        ProblemRow{"missingFolder", "@H/no/such/folder/h.db3", ProblemRow::None, 2, "@H/no/such/folder/h.db3"},
        ProblemRow{"corrupt", "@H/corrupt.db3", ProblemRow::Corrupt, 2, "cannot open @H/corrupt.db3"},
        ProblemRow{"readOnly", "@H/readonly.db3", ProblemRow::ReadOnly, 2, "cannot open @H/readonly.db3"},
        ProblemRow{"lockedByAnotherProcess", "@H/locked.db3", ProblemRow::Locked, 2, "cannot open @H/locked.db3"},
        ProblemRow{"extraColumn", "@H/extra.db3", ProblemRow::ExtraColumn, 2, "schema: markLog is"},
        ProblemRow{"missingIndexes", "@H/noindex.db3", ProblemRow::NoIndexes, 2, "schema: markLog_index is missing"},
        ProblemRow{"zeroedPage", "@H/zeroed.db3", ProblemRow::ZeroedPage, 2, "cannot open @H/zeroed.db3"}),
    [](const ::testing::TestParamInfo<ProblemRow>& row) { return std::string(row.param.name); });

// ---- the history commands ----

struct CommandRow {
    const char* name;
    QStringList args;  // after "history"; @DB the file with SN 0001..SN 0003, @H the home
    int exitCode;
    const char* out;   // part of stdout ("" for none)
    const char* err;   // part of stderr ("" for none)
};
void PrintTo(const CommandRow& row, std::ostream* os) { *os << row.name; }

// Runs the history commands against a history of three real marks. The setup repeats for each row,
// so commands that write files don't affect one another.
class HistoryCommands : public HistoryCommand, public ::testing::WithParamInterface<CommandRow> {
protected:
    void SetUp() override
    {
        // Must come first: it creates the document that the marks and the plain copy below start
        // from.
        HistoryCommand::SetUp();
        ASSERT_EQ(mark(3).exitCode, 0);
        // The same three rows under the name of the system file, which find reads when it is given
        // neither a file nor a document.
        QFile::copy(db(), home.filePath("historyrecord/sys.db3"));
        // A document none of whose entities records its history.
        QFile source(doc());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray plain = source.readAll();
        // Works on the text of the document and switches off every "enable" that is true, not just
        // those inside history objects.
        plain.replace("\"enable\": true", "\"enable\": false");
        QFile f(home.filePath("plain.vxdoc"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plain);
    }
};

TEST_P(HistoryCommands, Answer)
{
    const CommandRow& row = GetParam();
    QStringList args{"history"};
    // The loop variable is a copy because replace changes the string in place, and the row is
    // constant.
    for (QString a : row.args)
        args << a.replace("@DB", db()).replace("@H", home.path());
    const ProgramRun r = run(args);
    EXPECT_EQ(r.exitCode, row.exitCode) << text(r).toStdString();
    // The expected texts use the same placeholders as the arguments. An empty expected text is
    // contained in any output, so such a row leaves that stream unchecked.
    EXPECT_TRUE(r.out.contains(QString(row.out).replace("@DB", db()).replace("@H", home.path()))) << text(r).toStdString();
    EXPECT_TRUE(r.err.contains(QString(row.err).replace("@DB", db()).replace("@H", home.path()))) << text(r).toStdString();
}

// The exit codes differ by command. With find, 1 means the content is not there and 2 that the
// file is missing or unreadable; check answers 1 for a file that is no database, and export
// answers 1 for a missing file. Wrong usage gives 2 throughout.
INSTANTIATE_TEST_SUITE_P(
    Commands, HistoryCommands,
    ::testing::Values(
        CommandRow{"findFound", {"find", "@DB", "SN 0002"}, 0, "  serial  Text  (row 2)", ""},
        CommandRow{"findInTheSystemFile", {"find", "SN 0003"}, 0, "(row 3)", ""},
        CommandRow{"findNotFound", {"find", "@DB", "SN 0009"}, 1, "", "'SN 0009' is not in @DB"},
        CommandRow{"findMissingFile", {"find", "@H/none.db3", "x"}, 2, "", "no such history file"},
        CommandRow{"info", {"info", "@DB"}, 0, "records: 3\nfirst: id 1  ", ""},
        CommandRow{"infoLimitAndStrategy", {"info", "@DB"}, 0,
                   "limit: 100000 records per file; when full: delete the oldest records\nfollow-on files: none", ""},
        CommandRow{"checkOk", {"check", "@DB"}, 0, ": ok (integrity check passed", ""},
        CommandRow{"checkNotADatabase", {"check", "@H/doc.vxdoc"}, 1, "", "vxmark history check: "},
        CommandRow{"exportDefaultColumns", {"export", "@DB", "@H/out.csv"}, 0, "exported 3 records to", ""},
        CommandRow{"exportEmptyNames", {"export", "@H/none.db3", "@H/out.csv"}, 1, "", "no such history file"},
        CommandRow{"exportBadColumns", {"export", "@DB", "@H/out.csv", "--columns", "64"}, 2, "", "--columns wants"},
        CommandRow{"noSubcommand", {}, 2, "", "Usage: vxmark [options] history export"},
        CommandRow{"unknownSubcommand", {"drop"}, 2, "", "unknown subcommand 'drop'"},
        CommandRow{"tooManyArguments", {"info", "a", "b"}, 2, "", "too many arguments"},
        CommandRow{"findSaysTheSystemFile", {"find", "SN 0003"}, 0, "(row 3)", "reading @H/historyrecord/sys.db3 (the system file)"},
        CommandRow{"findByTheDocument", {"find", "--doc", "@H/doc.vxdoc", "SN 0002"}, 0, "(row 2)",
                   "reading @DB (entity 'serial' of @H/doc.vxdoc)"},
        CommandRow{"findBareNameInTheHistoryFolder", {"find", "serial-plate.db3", "SN 0001"}, 0, "(row 1)", "reading @DB"},
        CommandRow{"findNotADatabase", {"find", "@H/doc.vxdoc", "x"}, 2, "", "cannot read @H/doc.vxdoc"},
        CommandRow{"findBothFileAndDocument", {"find", "@DB", "--doc", "@H/doc.vxdoc", "x"}, 2, "", "not both"},
        CommandRow{"infoBothFileAndDocument", {"info", "@DB", "--doc", "@H/doc.vxdoc"}, 2, "", "not both"},
        CommandRow{"findByAMissingDocument", {"find", "--doc", "@H/none.vxdoc", "x"}, 2, "", "none.vxdoc"},
        CommandRow{"exportDocumentWithoutHistory", {"export", "--doc", "@H/plain.vxdoc", "-"}, 1, "",
                   "no entity of @H/plain.vxdoc records its history"},
        CommandRow{"infoByTheDocument", {"info", "--doc", "@H/doc.vxdoc"}, 0, "file: @DB\nrecords: 3\n", ""},
        CommandRow{"infoOneFileChain", {"info", "@DB"}, 0, "records in the chain: 3 in 1 file", ""},
        CommandRow{"checkByTheDocument", {"check", "--doc", "@H/doc.vxdoc"}, 0, "@DB: ok", ""},
        CommandRow{"exportToStandardOutput", {"export", "@DB", "-", "--columns", "9"}, 0,
                   "line,content\n1,SN 0001\n2,SN 0002\n3,SN 0003\n", "exported 3 records to standard output"},
        CommandRow{"subcommandHelp", {"find", "--help"}, 0, "--doc DOC", ""},
        CommandRow{"exportUnknownCodec", {"export", "@DB", "@H/out.csv", "--codec", "NOPE-8"}, 2, "", "unknown codec 'NOPE-8'"}),
    [](const ::testing::TestParamInfo<CommandRow>& row) { return std::string(row.param.name); });

TEST_F(HistoryCommand, ExportWritesTheChosenColumnsInTheChosenCodec)
{
    // A bare file name is placed in the historyrecord folder of the home, as the path given to
    // export below shows.
    editHistory([](QJsonObject& h) { h["outputPath"] = "lot.db3"; });
    ASSERT_EQ(mark(2).exitCode, 0);
    const QString csv = home.filePath("out.csv");
    const ProgramRun r = run({"history", "export", home.filePath("historyrecord/lot.db3"), csv, "--columns", "9",
                              "--codec", "UTF-16LE"});
    ASSERT_EQ(r.exitCode, 0) << text(r).toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The length is given because UTF-16 text is full of zero bytes: 13 + 10 + 10 = 33 characters
    // of two bytes make 66. The expected bytes have no byte order mark. On a little-endian host
    // the u literal is laid out like UTF-16LE.
    EXPECT_EQ(f.readAll(),
              QByteArray::fromRawData(reinterpret_cast<const char*>(u"line,content\n1,SN 0001\n2,SN 0002\n"), 66));
}

// ---- runs that continue where the history is ----

struct RerunRow {
    const char* name;
    const char* startMode;
};
void PrintTo(const RerunRow& row, std::ostream* os) { *os << row.name; }

// Every test of this class runs once for each start mode in the rows, since saving the document
// and continuing the history must come out the same in both.
class HistoryRerun : public HistoryCommand, public ::testing::WithParamInterface<RerunRow> {
protected:
    // Replaces the whole settings.ini in the program's home, so it has to be called before the run
    // it is meant for, with all the lines that run needs.
    void settings(const char* lines)
    {
        QFile f(home.filePath("settings.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[HistoryRecord]\n") + lines);
    }
    ProgramRun markIn(int count)
    {
        return run({"--time-factor", "0", "mark", doc(), "--count", QString::number(count), "--start-mode",
                    GetParam().startMode});
    }
    // The name exactly as stored in the document, without resolving it against the history folder.
    QString savedOutputPath()
    {
        QFile f(doc());
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object()["entities"].toArray()[0].toObject()["history"].toObject()
            ["outputPath"].toString();
    }
};

// A full file continues in its follow-on file, and the document keeps
// naming it: the next run checks and records there.
TEST_P(HistoryRerun, FollowOnFileIsSavedWithTheDocument)
{
    // At three records per file, the first run of five puts SN 0001 to SN 0003 into
    // serial-plate.db3 and SN 0004 and SN 0005 into the _001 file.
    settings("recordCountLimit=3\nrecordOverflowStrategy=1\n");
    const ProgramRun first = markIn(5);
    ASSERT_EQ(first.exitCode, 0) << text(first).toStdString();
    const QString next = home.filePath("historyrecord/serial-plate_001.db3");
    EXPECT_EQ(shell(next, "SELECT group_concat(content, ',') FROM markLog"), "SN 0004,SN 0005");
    EXPECT_EQ(savedOutputPath(), "serial-plate_001.db3");

    // The _001 file has room for one more record: SN 0006 fills it and SN 0007 opens _002.
    const ProgramRun second = markIn(2);
    ASSERT_EQ(second.exitCode, 0) << text(second).toStdString();
    EXPECT_EQ(shell(next, "SELECT group_concat(content, ',') FROM markLog"), "SN 0004,SN 0005,SN 0006");
    EXPECT_EQ(shell(home.filePath("historyrecord/serial-plate_002.db3"), "SELECT group_concat(content, ',') FROM markLog"),
              "SN 0007");

    // Asking for the first file is enough to count the whole chain: 3 + 3 + 1 = 7 records.
    const ProgramRun info = run({"history", "info", "serial-plate.db3"});
    EXPECT_EQ(info.exitCode, 0) << text(info).toStdString();
    EXPECT_TRUE(info.out.contains("records in the chain: 7 in 3 files")) << text(info).toStdString();
}

// Recorded before the mark: a rerun goes on after the last content marked,
// without a refusal and without a content recorded twice.
TEST_P(HistoryRerun, SaveTimeZeroRerunGoesOnWithoutADuplicate)
{
    settings("recordSaveTime=0\n");
    const ProgramRun first = markIn(3);
    ASSERT_EQ(first.exitCode, 0) << text(first).toStdString();
    // The first run left the serial at 4, so this one records SN 0004 and SN 0005 and leaves it at
    // 6.
    const ProgramRun second = markIn(2);
    ASSERT_EQ(second.exitCode, 0) << text(second).toStdString();
    EXPECT_TRUE(second.out.contains("mark 1: SN 0004")) << text(second).toStdString();
    EXPECT_EQ(shell(db(), "SELECT group_concat(content, ',') FROM markLog"), "SN 0001,SN 0002,SN 0003,SN 0004,SN 0005");
    EXPECT_EQ(savedSerial(), 6);
}

// A rerun from the first serial after the switch: the contents of the full
// file are still refused, and the line says where they are.
TEST_P(HistoryRerun, ContentsOfTheFullFileStayRefusedAfterTheSwitch)
{
    settings("recordCountLimit=3\nrecordOverflowStrategy=1\n");
    // The fourth mark causes the switch: SN 0004 is in the _001 file, the document names that
    // file, and its serial is 5.
    ASSERT_EQ(markIn(4).exitCode, 0);
    ASSERT_EQ(savedOutputPath(), "serial-plate_001.db3");
    {
        QFile f(doc());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        bytes.replace("\"current\": 5", "\"current\": 1");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Confirms that the replacement found its text; with the serial still at 5 the run below would
    // not be refused.
    ASSERT_EQ(savedSerial(), 1);
    const ProgramRun r = markIn(1);
    EXPECT_EQ(r.exitCode, 1) << text(r).toStdString();
    // The line first names the file the document records in, then the file of the chain that
    // really holds the content, here the full first one.
    EXPECT_TRUE(r.err.contains("'SN 0001' of entity 'serial' is already in " + home.filePath("historyrecord/serial-plate_001.db3")
                               + ", first marked on "))
        << text(r).toStdString();
    EXPECT_TRUE(r.err.contains("(in " + db() + " of its follow-on chain)")) << text(r).toStdString();
    EXPECT_FALSE(r.out.contains("mark 1:"));
}

INSTANTIATE_TEST_SUITE_P(StartModes, HistoryRerun,
                         ::testing::Values(RerunRow{"atOnce", "0"}, RerunRow{"continuous", "2"}),
                         [](const ::testing::TestParamInfo<RerunRow>& row) { return std::string(row.param.name); });

TEST_F(HistoryCommand, FindAndExportNameTheDamageOfAFileOfAnotherSchema)
{
    const QString path = home.filePath("extra.db3");
    QProcess p;
    // Makes the table with the additional column from the start, so the damage lies only in the
    // schema and the row itself is readable.
    p.start("sqlite3", {path, "CREATE TABLE markLog (id INTEGER PRIMARY KEY AUTOINCREMENT,type TEXT,name TEXT,"
                              "content TEXT,date Text,time Text,station TEXT); INSERT INTO markLog (content) VALUES ('x');"});
    ASSERT_TRUE(p.waitForFinished(10000));
    const ProgramRun find = run({"history", "find", path, "x"});
    EXPECT_EQ(find.exitCode, 2) << text(find).toStdString();
    EXPECT_TRUE(find.err.contains("cannot read " + path + ": the file is damaged: schema: markLog is")) << text(find).toStdString();
    // The same damage gives exit code 1 here and 2 with find. No output file may be left behind,
    // not even an empty one.
    const ProgramRun exported = run({"history", "export", path, home.filePath("out.csv")});
    EXPECT_EQ(exported.exitCode, 1) << text(exported).toStdString();
    EXPECT_TRUE(exported.err.contains("the file is damaged: schema: markLog is")) << text(exported).toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath("out.csv")));
}

} // namespace
