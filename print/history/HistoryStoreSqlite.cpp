// The history store on a history file of the home: markLog as the recorder
// writes it (no state column: a content is marked when it is recorded), and
// the counters in a table of their own, made on the first draw, so a file
// without counters keeps exactly its schema.
#include "print/history/HistoryStore.h"

#include "print/history/HistoryRecorder.h"
#include "print/history/HistorySqlite.h"

#include "core/Settings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace Print {

namespace {

// Each instance owns one named Qt connection. The methods look it up by name when they need it
// instead of keeping a QSqlDatabase member, so no handle is left over when the destructor removes
// the connection. open() has to succeed before the query methods can work.
class HistoryStoreSqlite : public HistoryStore
{
public:
    explicit HistoryStoreSqlite(const QString& path)
        : m_path(path)
    {
        // The serial number makes the connection name unique in the process. Two stores on the
        // same file get different names, so destroying one does not remove the connection the
        // other still uses.
        static std::atomic<int> serial{0};
        m_name = QStringLiteral("HISTORYSTORE:%1:%2").arg(++serial).arg(QFileInfo(path).absoluteFilePath());
    }
    ~HistoryStoreSqlite() override
    {
        {
            // The inner block ends the life of this handle before removeDatabase() runs; Qt warns
            // about a connection still in use if a handle to it exists at that point. The false
            // argument keeps the lookup from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    // Prepares the file, opens the connection, then checks the schema; the first step that fails
    // puts its reason in m_error and ends the attempt. A connection already registered by then is
    // removed by the destructor.
    bool open()
    {
        if (!HistoryRecorder::makeRecordFile(m_path)) {
            m_error = QStringLiteral("cannot create %1").arg(m_path);
            return false;
        }
        QSqlDatabase db = HistorySqlite::connection(m_name);
        // Qt applies connect options when the connection opens, so they must be set before
        // db.open().
        db.setConnectOptions(HistorySqlite::connectOptions(false));
        db.setDatabaseName(m_path);
        if (!db.open()) {
            m_error = QStringLiteral("cannot open %1: %2").arg(m_path, db.lastError().text());
            return false;
        }
        // An empty list means the schema is accepted. Otherwise all findings go into one message,
        // joined by semicolons.
        const QStringList damage = HistorySqlite::schemaDamage(db);
        if (!damage.isEmpty()) {
            m_error = QStringLiteral("%1: %2").arg(m_path, damage.join(QStringLiteral("; ")));
            return false;
        }
        return true;
    }

    QString errorText() const override { return m_error; }
    QString location() const override { return m_path; }
    bool isConnected() const override { return QSqlDatabase::database(m_name, false).isOpen(); }

    // Returns 1 if at least one row has this content, 0 if none has, and -1 on a failed query.
    // Three rows with the same content still give 1.
    int contentTaken(const QString& content) override
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM markLog WHERE content = ?"));
        q.bindValue(0, content);
        if (!q.exec() || !q.next())
            return fail(q);
        return q.value(0).toInt() > 0 ? 1 : 0;
    }

    // Returns 1 when the content was free and is now recorded, 0 when it was already there, and -1
    // on failure.
    int claim(const HistoryClaim& claim) override
    {
        // The write lock taken first makes the count and the insert one step
        // against every other writer of the file.
        QSqlQuery lock(db());
        if (!lock.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return fail(lock);
        // Resets only the BEGIN statement. The transaction stays open on the connection, and
        // contentTaken() and insert() take part in it because they look up the same connection
        // name.
        lock.finish();
        const int taken = contentTaken(claim.content);
        // Covers both a taken content (1) and a failed count (-1). The transaction must end on
        // either path, or the write lock would be kept and the next BEGIN would fail.
        if (taken != 0) {
            lock.exec(QStringLiteral("ROLLBACK"));
            return taken < 0 ? -1 : 0;
        }
        if (!insert(claim)) {
            lock.exec(QStringLiteral("ROLLBACK"));
            return -1;
        }
        if (!lock.exec(QStringLiteral("COMMIT")))
            return fail(lock);
        return 1;
    }

    // claim() has already written the full row, so there is nothing left to confirm.
    bool confirm(const HistoryClaim&) override { return true; }
    // Inserts without asking contentTaken() first, unlike claim().
    bool record(const HistoryClaim& claim) override { return insert(claim); }

    // Reserves count consecutive numbers and returns the first one in *first. The table holds the
    // next number to hand out, so a new counter with start 1, step 1 and count 3 stores 4 and
    // returns 1.
    bool drawCounter(const HistoryCounterRule& rule, int count, qint64* first) override
    {
        QSqlQuery make(db());
        if (!make.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS markCounter (name TEXT PRIMARY KEY, next INTEGER NOT NULL)")))
            return fail(make) > 0;
        make.finish();
        QSqlQuery q(db());
        // One statement both creates and advances the counter, so no other writer can draw between
        // reading and updating. With start 1, step 1, end 10, reset on and next at 9, a draw of 3
        // would end at 11, so it restarts: 4 is stored and 1 returned. With next at 8 the draw
        // ends exactly at 10 and is allowed. RETURNING sees the updated value and subtracts the
        // advance again.
        q.prepare(QStringLiteral(
            "INSERT INTO markCounter (name, next) VALUES (?, ? + ? * ?) ON CONFLICT (name) DO UPDATE SET next = "
            "(CASE WHEN ? AND ? AND ((? > 0 AND next + (? - 1) * ? > ?) OR (? < 0 AND next + (? - 1) * ? < ?)) "
            "THEN ? ELSE next END) + ? * ? RETURNING next - ? * ?"));
        // The values are bound by position, so their order must follow the question marks in the
        // statement, repeats included. A change to the SQL needs the same change here.
        const QVariantList values{rule.name, rule.start, count, rule.step, rule.hasEnd, rule.resetAtEnd,
                                  rule.step, count, rule.step, rule.end, rule.step, count, rule.step, rule.end,
                                  rule.start, count, rule.step, count, rule.step};
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec() || !q.next())
            return fail(q) > 0;
        *first = q.value(0).toLongLong();
        // The statement still stands on its RETURNING row. Outside an explicit transaction SQLite
        // commits the change when the statement ends, which this brings about.
        q.finish();
        return true;
    }

    // A file without the counter table and a table without this name both give true with *exists
    // false; *next is then left untouched. False means the query failed.
    bool counterNext(const QString& name, qint64* next, bool* exists) override
    {
        *exists = false;
        if (!hasCounters())
            return true;
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT next FROM markCounter WHERE name = ?"));
        q.bindValue(0, name);
        if (!q.exec())
            return fail(q) > 0;
        if (q.next()) {
            *exists = true;
            *next = q.value(0).toLongLong();
        }
        return true;
    }

    // Appends to the list without clearing it, in name order. A file without the counter table
    // adds nothing and still counts as success.
    bool counters(QList<QPair<QString, qint64>>* values) override
    {
        if (!hasCounters())
            return true;
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("SELECT name, next FROM markCounter ORDER BY name")))
            return fail(q) > 0;
        while (q.next())
            values->append(qMakePair(q.value(0).toString(), q.value(1).toLongLong()));
        return true;
    }

    //! A file records a content when it is marked or before (save time 0):
    //! it keeps no claim apart from its record.
    bool claimedNotMarked(QList<HistoryStoreRow>*) override { return true; }

private:
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Stores the error text and always returns -1. Methods returning int pass that on; methods
    // returning bool write "fail(q) > 0", which is always false.
    int fail(const QSqlQuery& q)
    {
        m_error = QStringLiteral("%1: %2").arg(m_path, q.lastError().text());
        return -1;
    }

    // Asks the schema table instead of creating markCounter, so reading counters does not change
    // the file.
    bool hasCounters()
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'markCounter'"));
        return q.exec() && q.next() && q.value(0).toInt() > 0;
    }

    bool insert(const HistoryClaim& claim)
    {
        const bool dateTime = Core::Settings::instance()->value(Core::Setting::isDateTimeRecord).toBool();
        // The clock is read once so that date and time belong to the same instant, even around
        // midnight.
        const QDateTime now = QDateTime::currentDateTime();
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO markLog (id,type,name,content,date,time) VALUES (NULL,?,?,?,?,?)"));
        q.bindValue(0, claim.type);
        q.bindValue(1, claim.name);
        q.bindValue(2, claim.content);
        q.bindValue(3, dateTime ? now.toString(QStringLiteral("yyyy/MM/dd")) : QString(QLatin1String("")));
        q.bindValue(4, dateTime ? now.toString(QStringLiteral("HH:mm:ss")) : QString(QLatin1String("")));
        if (!q.exec())
            return fail(q) > 0;
        return true;
    }

    QString m_path;
    QString m_name;
    // Text of the last failure; a later success does not clear it.
    QString m_error;
};

} // namespace

// On failure the error text is copied out before the return, because the store holding it is
// destroyed there. error may be null.
std::unique_ptr<HistoryStore> HistoryStore::openFile(const QString& path, QString* error)
{
    auto store = std::make_unique<HistoryStoreSqlite>(path);
    if (!store->open()) {
        if (error)
            *error = store->errorText();
        return nullptr;
    }
    return store;
}

} // namespace Print
