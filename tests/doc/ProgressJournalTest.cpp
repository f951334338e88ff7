// The progress journal beside a document: the variable data state of the
// last recorded mark comes back when the document is read again without a
// save in between, also through a torn write; a journal of another state of
// the file, or a damaged one, is ignored; every save removes it.
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/Entity.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/ProgressJournal.h"
#include "doc/Storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Doc;

namespace {

// A serial text, a group holding a serial text and a file line, a plain path.
const char* kDoc = R"({
  "format": "vxdoc", "version": 1,
  "layers": [{"id": 1}],
  "entities": [
    {"kind": "text", "id": 2, "layer": 1, "segments": [{"type": "serial", "start": 1, "step": 1, "digits": 4}]},
    {"kind": "path", "id": 3, "layer": 1, "polylines": [[[0,0],[1,0]]]},
    {"kind": "group", "id": 4, "layer": 1, "members": [
      {"kind": "text", "id": 5, "segments": [{"type": "fixed", "text": "L"},
                                           {"type": "serial", "start": 100, "step": 10}]},
      {"kind": "text", "id": 6, "segments": [{"type": "file", "file": "lines.txt"}]}]}
  ]
})";

class ProgressJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write(QStringLiteral("lines.txt"), "a\nb\nc\nd\ne\nf\n");
        write(QStringLiteral("doc.vxdoc"), kDoc);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString docPath() const { return path(QStringLiteral("doc.vxdoc")); }
    QString journalPath() const { return ProgressJournal::pathFor(docPath()); }

    void write(const QString& name, const QByteArray& data)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    std::unique_ptr<Document> open()
    {
        QString error;
        std::unique_ptr<Document> doc = DocumentReader::read(docPath(), &error);
        EXPECT_TRUE(doc) << error.toStdString();
        return doc;
    }

    //! Texts of the serial (2) and of the group's members (in 4).
    static QString contents(Document& doc)
    {
        QStringList texts{doc.storage()->queryEntity(2)->contentText()};
        for (const QSharedPointer<Entity>& m : doc.storage()->queryEntity(4).dynamicCast<ObjectGroupEntity>()->entities())
            texts << m->contentText();
        return texts.join(QLatin1Char(' '));
    }

    // Advances every entity by one mark and records the state.
    static void markOnce(Document& doc, ProgressJournal& journal)
    {
        DataUpdateRecorder recorder;
        ASSERT_TRUE(doc.doForNextUpdate({2, 4}, &recorder, 1, nullptr));
        QString error;
        ASSERT_TRUE(journal.record(&error)) << error.toStdString();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ProgressJournalTest, ReadingAgainContinuesAfterTheLastRecordedMark)
{
    {
        std::unique_ptr<Document> doc = open();
        ASSERT_TRUE(doc);
        ASSERT_EQ(contents(*doc), QStringLiteral("0001 L100 a"));
        ProgressJournal journal(doc.get());
        for (int i = 0; i < 3; ++i)
            markOnce(*doc, journal);
        ASSERT_EQ(contents(*doc), QStringLiteral("0004 L130 d"));
    } // killed: no save
    std::unique_ptr<Document> again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(contents(*again), QStringLiteral("0004 L130 d"));
    EXPECT_TRUE(again->isProgressRestored());
    EXPECT_TRUE(again->isUpdated()); // so that the next run's save writes it

    // The next run goes on from there; its save makes the journal obsolete.
    ProgressJournal journal(again.get());
    markOnce(*again, journal);
    ASSERT_TRUE(again->save());
    EXPECT_FALSE(QFile::exists(journalPath()));
    markOnce(*again, journal); // a record after a save starts a journal for the saved file
    std::unique_ptr<Document> third = open();
    ASSERT_TRUE(third);
    EXPECT_EQ(contents(*third), QStringLiteral("0006 L150 f"));
}

struct DamageCase
{
    const char* name;
    std::function<void(QByteArray&)> damage;
    const char* expected; //!< contents after reading again
};

class ProgressJournalDamageTest : public ProgressJournalTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(ProgressJournalDamageTest, ReadsTheLastIntactState)
{
    {
        std::unique_ptr<Document> doc = open();
        ASSERT_TRUE(doc);
        ProgressJournal journal(doc.get());
        markOnce(*doc, journal); // slot 1: 0002
        markOnce(*doc, journal); // slot 0: 0003
    }
    QFile file(journalPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    GetParam().damage(bytes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    std::unique_ptr<Document> again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(contents(*again), QString::fromLatin1(GetParam().expected));
}

// Header 48 bytes, then two slots of 8 + 3 * 8 + 8 bytes: slot 0 at 48, slot 1 at 88.
const DamageCase kDamageCases[] = {
    {"intact", [](QByteArray&) {}, "0003 L120 c"},
    // A write torn by a crash: the newer slot fails its checksum, the older one holds.
    {"newestSlotTorn", [](QByteArray& b) { b[48 + 12] = static_cast<char>(b[48 + 12] ^ 0x55); }, "0002 L110 b"},
    {"bothSlotsTorn",
     [](QByteArray& b) {
         b[48 + 12] = static_cast<char>(b[48 + 12] ^ 0x55);
         b[88 + 12] = static_cast<char>(b[88 + 12] ^ 0x55);
     },
     "0001 L100 a"},
    {"truncatedToTheHeader", [](QByteArray& b) { b.truncate(48); }, "0001 L100 a"},
    {"headerDamaged", [](QByteArray& b) { b[20] = static_cast<char>(b[20] ^ 1); }, "0001 L100 a"},
    {"empty", [](QByteArray& b) { b.clear(); }, "0001 L100 a"},
};

INSTANTIATE_TEST_SUITE_P(Journal, ProgressJournalDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& row) { return std::string(row.param.name); });

TEST_F(ProgressJournalTest, AJournalOfAnotherStateOfTheFileIsIgnored)
{
    {
        std::unique_ptr<Document> doc = open();
        ASSERT_TRUE(doc);
        ProgressJournal journal(doc.get());
        markOnce(*doc, journal);
    }
    // The user edited the file since (a new start value): the journal no longer applies.
    write(QStringLiteral("doc.vxdoc"), QByteArray(kDoc).replace("\"start\": 1,", "\"start\": 50,"));
    std::unique_ptr<Document> again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(contents(*again), QStringLiteral("0050 L100 a"));
    EXPECT_FALSE(again->isProgressRestored());
}

TEST_F(ProgressJournalTest, DocumentsWithoutStatefulDataWriteNoJournal)
{
    write(QStringLiteral("doc.vxdoc"), R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}],
        "entities": [{"kind": "text", "id": 2, "layer": 1, "segments": [{"type": "date", "format": "yyyy"}]}]})");
    std::unique_ptr<Document> doc = open();
    ASSERT_TRUE(doc);
    ProgressJournal journal(doc.get());
    QString error;
    EXPECT_TRUE(journal.record(&error));
    EXPECT_FALSE(QFile::exists(journalPath()));
}

TEST_F(ProgressJournalTest, AnUnwritableJournalIsAnError)
{
    std::unique_ptr<Document> doc = open();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(QDir().mkpath(journalPath())); // a folder in the journal's place
    ProgressJournal journal(doc.get());
    QString error;
    EXPECT_FALSE(journal.record(&error));
    EXPECT_TRUE(error.contains(journalPath())) << error.toStdString();
}

TEST_F(ProgressJournalTest, AResumedRunThatCannotStartItsJournalKeepsTheStateItContinuedFrom)
{
    {
        std::unique_ptr<Document> doc = open();
        ASSERT_TRUE(doc);
        ProgressJournal journal(doc.get());
        markOnce(*doc, journal);
        markOnce(*doc, journal);
    } // killed: the journal holds 0003
    {
        std::unique_ptr<Document> resumed = open();
        ASSERT_TRUE(resumed);
        ASSERT_EQ(contents(*resumed), QStringLiteral("0003 L120 c"));
        // The new journal is written beside the old one and renamed over it;
        // here it cannot be written at all.
        ASSERT_TRUE(QDir().mkpath(journalPath() + QStringLiteral(".new")));
        ProgressJournal journal(resumed.get());
        DataUpdateRecorder recorder;
        ASSERT_TRUE(resumed->doForNextUpdate({2, 4}, &recorder, 1, nullptr));
        QString error;
        EXPECT_FALSE(journal.record(&error));
        ASSERT_TRUE(QDir(journalPath() + QStringLiteral(".new")).removeRecursively());
    } // killed again
    std::unique_ptr<Document> again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(contents(*again), QStringLiteral("0003 L120 c")); // never back to 0001
}

namespace {

struct AheadCase
{
    const char* name;
    QList<int> advancing; //!< entities the coming mark moves on
    int steps;
    bool thenRecorded;    //!< the update and its record came before the kill
    const char* expected; //!< contents after reading again
};

void PrintTo(const AheadCase& c, std::ostream* os) { *os << c.name; }

class ProgressJournalAheadTest : public ProgressJournalTest, public ::testing::WithParamInterface<AheadCase>
{
};

const AheadCase kAhead[] = {
    // Killed between the board's report and the update: the mark is kept.
    {"killedBeforeTheUpdate", {2, 5, 6}, 1, false, "0002 L110 b"},
    {"killedBeforeTheUpdateOfATray", {2, 5, 6}, 3, false, "0004 L130 d"},
    // Only what the mark moves moves ahead.
    {"onlyTheAdvancingEntities", {2}, 2, false, "0003 L100 a"},
    // The update and its record after it: the state as it is.
    {"recordedAfterTheUpdate", {2, 5, 6}, 1, true, "0002 L110 b"},
};

} // namespace

TEST_P(ProgressJournalAheadTest, AReportedMarkIsKeptBeforeTheDocumentMovesOn)
{
    const AheadCase& c = GetParam();
    {
        std::unique_ptr<Document> doc = open();
        ASSERT_TRUE(doc);
        ProgressJournal journal(doc.get());
        QString error;
        ASSERT_TRUE(journal.recordAhead(c.advancing, c.steps, &error)) << error.toStdString();
        EXPECT_EQ(contents(*doc), QStringLiteral("0001 L100 a")) << "the document itself has not moved";
        if (c.thenRecorded)
            markOnce(*doc, journal);
    } // killed: no save
    std::unique_ptr<Document> again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(contents(*again), QLatin1String(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Journal, ProgressJournalAheadTest, ::testing::ValuesIn(kAhead),
                         [](const ::testing::TestParamInfo<AheadCase>& row) { return std::string(row.param.name); });

namespace {

struct DigestCase
{
    const char* name;
    QByteArray data;
    int partSize; //!< the streamed digest's parts
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

class ProgressJournalDigestTest : public ::testing::TestWithParam<DigestCase>
{
};

const DigestCase kDigests[] = {
    {"empty", QByteArray(), 1},
    {"oneByte", QByteArray("x"), 1},
    {"aBlockAndABit", QByteArray(65, 'a'), 7},
    {"aMegabyteInOddParts", QByteArray(1 << 20, '\x5a'), 100003},
};

} // namespace

// A journal binds itself to the file by a SHA-256 of its bytes: the same
// digest however it is computed, so journals of earlier runs stay valid.
TEST_P(ProgressJournalDigestTest, IsTheSha256OfTheBytes)
{
    const DigestCase& c = GetParam();
    const QByteArray expected = QCryptographicHash::hash(c.data, QCryptographicHash::Sha256);
    EXPECT_EQ(ProgressJournal::digest(c.data), expected);
    ProgressJournal::Digest streamed;
    for (int at = 0; at < c.data.size(); at += c.partSize)
        streamed.add(c.data.mid(at, c.partSize));
    EXPECT_EQ(streamed.result(), expected);
}

INSTANTIATE_TEST_SUITE_P(Journal, ProgressJournalDigestTest, ::testing::ValuesIn(kDigests),
                         [](const ::testing::TestParamInfo<DigestCase>& row) { return std::string(row.param.name); });

// The write of a reported mark started beside the caller is on the disk once
// waited for; a later record of a state the document moved further (a skip)
// writes that state, one of the same state leaves the journal as it is.
TEST_F(ProgressJournalTest, AWriteStartedAheadIsOnTheDiskOnceWaitedFor)
{
    {
        std::unique_ptr<Document> doc = open();
        ASSERT_TRUE(doc);
        ProgressJournal journal(doc.get());
        QString error;
        ASSERT_TRUE(journal.startRecordAhead({2, 5, 6}, 1, &error)) << error.toStdString();
        ASSERT_TRUE(journal.waitWritten(&error)) << error.toStdString();
        // Read while the journal is still open, as a next run after a kill would.
        std::unique_ptr<Document> after = open();
        ASSERT_TRUE(after);
        EXPECT_EQ(contents(*after), QStringLiteral("0002 L110 b"));

        // The update the ahead write foresaw: nothing new to write.
        DataUpdateRecorder recorder;
        ASSERT_TRUE(doc->doForNextUpdate({2, 4}, &recorder, 1, nullptr));
        QFile file(journalPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        ASSERT_TRUE(journal.record(&error)) << error.toStdString();
        file.seek(0);
        EXPECT_EQ(file.readAll(), before);

        // A skip moved the serial one further: that state is written.
        ASSERT_TRUE(doc->doForNextUpdate({2}, &recorder, 1, nullptr));
        ASSERT_TRUE(journal.startRecordAhead({}, 0, &error)) << error.toStdString();
        ASSERT_TRUE(journal.record(&error)) << error.toStdString();
    } // killed: no save
    std::unique_ptr<Document> again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(contents(*again), QStringLiteral("0003 L110 b"));
}
