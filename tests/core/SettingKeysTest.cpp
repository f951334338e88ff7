// Every read of a key of the table is checked: a value of the wrong type or
// outside what the key allows is named once and replaced by the default; a
// choice whose other values have a meaning keeps them and says so.
#include "core/SettingKeys.h"

#include "TestHome.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTextStream>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using Core::Settings;
using Core::SettingKey;

namespace {

// Returns the captured console lines that contain the text, in the order they were logged. The
// tests count these to prove that a warning came once, or not at all.
QStringList linesContaining(const QString& part)
{
    QStringList out;
    for (const QString& line : Core::ConsoleSingleton::instance()->capturedLines())
        if (line.contains(part))
            out << line;
    return out;
}

// Root of the source tree for the tests that read the header, the docs and the product sources.
// Without the environment variable it is the working directory, so these tests must then be
// started from the root.
QString sourceDir()
{
    return qEnvironmentVariable("VX_SOURCE_DIR", QStringLiteral("."));
}

// ---- settings.ini as a user writes it ----

struct FileRow {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    const SettingKey* key;
    const char* line;     // the text after "key=" in settings.ini
    QVariant expected;    // what the read gives
    const char* message;  // a part of the one warning; null: no warning
};
// GoogleTest finds this overload by its name and uses it to show the parameter; without it a row
// would be printed as raw bytes.
void PrintTo(const FileRow& row, std::ostream* os) { *os << row.name; }

class SettingsFileValues : public TestSupport::TestHomeTest, public ::testing::WithParamInterface<FileRow>
{
protected:
    //! Writes "[Group]\nkey=line" by hand and reopens the settings on it.
    void writeIni(const SettingKey& key, const char* line)
    {
        // The part before the slash is the ini section, the rest the key:
        // "HistoryRecord/recordCountLimit" gives [HistoryRecord] and recordCountLimit.
        const QString name = key.key();
        const int slash = name.indexOf('/');
        QFile file(home.filePath("settings.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text stream is a temporary, so it flushes into the file at the end of this
        // statement, before the file is closed.
        QTextStream(&file) << "[" << name.left(slash) << "]\n" << name.mid(slash + 1) << "=" << line << "\n";
        file.close();
        // Must come after the file is closed: setting the home folder makes the settings read the
        // file just written.
        Settings::setHomeDir(home.path());
    }
};

// The expected value also fixes the type of the read. The message is matched as a part of the
// warning, so one row of a kind can spell out the full text and the others just the beginning. The
// integer rows sit on the edges: 2147483647 is accepted, and 2147483648, one past the largest int,
// gives the default. For a choice, "later" is no number and falls back to 1, 5 is kept with a
// warning, and 99999999999 does not fit an int and falls back to 0.
const FileRow kFileRows[] = {
    // int range
    {"countLimitWord", &Core::Setting::recordCountLimit, "abc", 100000,
     "[HistoryRecord] recordCountLimit=abc is not allowed (a whole number from 1 to 2147483647); the default 100000 is used."},
    {"countLimitZero", &Core::Setting::recordCountLimit, "0", 100000, "recordCountLimit=0 is not allowed"},
    {"countLimitNegative", &Core::Setting::recordCountLimit, "-1", 100000, "recordCountLimit=-1 is not allowed"},
    {"countLimitPastInt", &Core::Setting::recordCountLimit, "2147483648", 100000,
     "recordCountLimit=2147483648 is not allowed"},
    {"countLimitEmpty", &Core::Setting::recordCountLimit, "", 100000, "recordCountLimit= is not allowed"},
    {"countLimitFraction", &Core::Setting::recordCountLimit, "2.5", 100000, "recordCountLimit=2.5 is not allowed"},
    {"countLimitAccepted", &Core::Setting::recordCountLimit, " 250 ", 250, nullptr},
    {"countLimitLargest", &Core::Setting::recordCountLimit, "2147483647", 2147483647, nullptr},
    {"maxSpeedZero", &Core::Setting::maxMarkSpeed, "0", 10000,
     "[MarkControl] maxMarkSpeed=0 is not allowed (a whole number from 1 to 1000000); the default 10000 is used."},
    {"maxSpeedAccepted", &Core::Setting::maxMarkSpeed, "20000", 20000, nullptr},
    {"minSpeedNegative", &Core::Setting::minMarkSpeed, "-5", 1, "minMarkSpeed=-5 is not allowed"},
    {"testPrintLimitZero", &Core::Setting::testPrintTimeLimit, "0", 100000, "testPrintTimeLimit=0 is not allowed"},
    // bool
    {"printSaveGarbage", &Core::Setting::enablePrintSave, "garbage", true,
     "[Print] enablePrintSave=garbage is not allowed (true or false); the default true is used."},
    {"testPrintYes", &Core::Setting::testPrint, "yes", false, "testPrint=yes is not allowed"},
    {"regionCheckTwo", &Core::Setting::printRegionCheck, "2", true, "printRegionCheck=2 is not allowed"},
    {"printSaveFalse", &Core::Setting::enablePrintSave, "false", false, nullptr},
    {"printSaveUpperCase", &Core::Setting::enablePrintSave, "FALSE", false, nullptr},
    {"printSaveZero", &Core::Setting::enablePrintSave, "0", false, nullptr},
    {"testPrintOne", &Core::Setting::testPrint, "1", true, nullptr},
    // enum: a word is refused; a whole number outside the list keeps its meaning
    {"saveTimeWord", &Core::Setting::recordSaveTime, "later", 1,
     "[HistoryRecord] recordSaveTime=later is not allowed (0 record before the mark, 1 record after the board "
     "reports the mark); the default 1 is used."},
    {"saveTimeOther", &Core::Setting::recordSaveTime, "5", 5,
     "[HistoryRecord] recordSaveTime=5 is none of 0 record before the mark, 1 record after the board reports the "
     "mark; it is kept: other values record nothing."},
    {"saveTimeBefore", &Core::Setting::recordSaveTime, "0", 0, nullptr},
    {"strategyOther", &Core::Setting::recordOverflowStrategy, "7", 7, "it is kept: other values delete the oldest rows"},
    {"strategyPastInt", &Core::Setting::recordOverflowStrategy, "99999999999", 0,
     "recordOverflowStrategy=99999999999 is not allowed"},
    {"showAlwaysTypeWord", &Core::Setting::showAlwaysType, "paths", 0, "showAlwaysType=paths is not allowed"},
    // text and lists take what is written
    {"documentWithComma", &Core::Setting::lastDocument, "/parts/a,b.vxdoc", QStringLiteral("/parts/a,b.vxdoc"),
     nullptr},
    {"pluginsListed", &Core::Setting::disabledPlugins, "a.so, b.so", QStringList({"a.so", "b.so"}), nullptr},
};

TEST_P(SettingsFileValues, ReadGivesTheValueOrTheDefaultWithOneWarning)
{
    const FileRow& row = GetParam();
    writeIni(*row.key, row.line);
    Settings* s = Settings::instance();
    // Read three times, because the value has to be the same each time while the warning may come
    // only with the first read.
    for (int read = 0; read < 3; ++read) {
        const QVariant got = s->value(*row.key);
        EXPECT_EQ(got, row.expected) << got.toString().toStdString();
        // QVariant can call values of different types equal, such as an int and a double, so the
        // type is compared on its own.
        EXPECT_EQ(got.userType(), row.expected.userType());
    }
    // The warning writes the group in brackets and not with a slash, so the search uses only the
    // part of the name after the slash.
    const QStringList warned = linesContaining(QString::fromLatin1(row.key->name).section('/', 1));
    // An accepted value must leave no line that mentions the key at all.
    if (!row.message) {
        EXPECT_TRUE(warned.isEmpty()) << warned.join("\n").toStdString();
        return;
    }
    // Named once, however often it is read, with the file it came from.
    ASSERT_EQ(warned.size(), 1) << warned.join("\n").toStdString();
    EXPECT_TRUE(warned.first().contains(QString::fromUtf8(row.message))) << warned.first().toStdString();
    // The warning shows the path with the separators of the platform, so the expected path is
    // converted before the search.
    EXPECT_TRUE(warned.first().contains(QDir::toNativeSeparators(Settings::instance()->settingsFilePath())))
        << warned.first().toStdString();
}

// One test for each row, named after the row, so that a failure points to the setting and the
// case.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsFileValues, ::testing::ValuesIn(kFileRows),
                         [](const ::testing::TestParamInfo<FileRow>& row) { return std::string(row.param.name); });

class SettingsChecks : public TestSupport::TestHomeTest
{
};

TEST_F(SettingsChecks, ReadByNameIsCheckedToo)
{
    // The form the terminal's speed check and the recorder used to read.
    Settings* s = Settings::instance();
    // Writing does not refuse a value outside the range; the check happens at the read, here with
    // the key given as plain text.
    s->setValue(Core::Setting::maxMarkSpeed, QStringLiteral("0"));
    EXPECT_EQ(s->value(QStringLiteral("MarkControl/maxMarkSpeed"), 10000).toInt(), 10000);
    EXPECT_EQ(linesContaining("maxMarkSpeed=0 is not allowed").size(), 1);
    // Absent: the caller's default, as before.
    EXPECT_EQ(s->value(QStringLiteral("HistoryRecord/periodValue"), 3).toInt(), 3);
    // The same check for a value stored as a number instead of text. The conversion flag further
    // down shows that the replacement can be read as an int.
    s->setValue(Core::Setting::testPrintTimeLimit, -200);
    bool ok = false;
    EXPECT_EQ(s->value(QStringLiteral("Print/testPrintTimeLimit"), 100000).toInt(&ok), 100000);
    EXPECT_TRUE(ok);
}

TEST_F(SettingsChecks, EachBadValueIsNamedOnceAndAnotherBadValueAgain)
{
    Settings* s = Settings::instance();
    // What has been warned about is remembered for the key together with its value. Five reads of
    // "abc" give one line, and the change to "-1" gives one more, although both fall back to the
    // same default.
    s->setValue(Core::Setting::recordCountLimit, QStringLiteral("abc"));
    for (int mark = 0; mark < 5; ++mark)
        EXPECT_EQ(s->value(Core::Setting::recordCountLimit).toInt(), 100000);
    s->setValue(Core::Setting::recordCountLimit, QStringLiteral("-1"));
    for (int mark = 0; mark < 5; ++mark)
        EXPECT_EQ(s->value(Core::Setting::recordCountLimit).toInt(), 100000);
    EXPECT_EQ(linesContaining("recordCountLimit=abc").size(), 1);
    EXPECT_EQ(linesContaining("recordCountLimit=-1").size(), 1);
}

TEST_F(SettingsChecks, WrittenValuesReadBackInTheirType)
{
    Settings* s = Settings::instance();
    s->setValue(Core::Setting::recordCountLimit, 500);
    s->setValue(Core::Setting::enablePrintSave, false);
    // Opening the home folder again drops the typed values held in memory, so the reads below must
    // turn the text of the file back into int and bool. The instance pointer stays in use across
    // this call.
    Settings::setHomeDir(home.path()); // read back from the file, as text
    EXPECT_EQ(s->value(Core::Setting::recordCountLimit), QVariant(500));
    EXPECT_EQ(s->value(Core::Setting::enablePrintSave), QVariant(false));
    EXPECT_EQ(s->value(Core::Setting::isDateTimeRecord), QVariant(true)); // absent: its default
    // Neither good values nor an absent key may cause a warning.
    EXPECT_TRUE(linesContaining("Settings::").isEmpty());
}

TEST_F(SettingsChecks, ThreadsReadingOneBadValueNameItOnce)
{
    // The generator threads and the board thread read run values too.
    Settings* s = Settings::instance();
    // One bad value in each store, the file settings and the run values, so that both are read
    // under contention.
    s->setValue(Core::Setting::recordCountLimit, QStringLiteral("abc"));
    s->setRunValue(Core::RunValue::lenRegion, QStringLiteral("wide"));
    // Counted by four threads at once, hence atomic; the result is checked after they have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Everything is captured by reference, so the threads must be joined before this scope ends.
    // Together they make 4 * 200 reads of each key.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (s->value(Core::Setting::recordCountLimit).toInt() != 100000)
                    ++wrong;
                if (s->runValue(Core::RunValue::lenRegion).toDouble() != 0.0)
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // All threads may meet the bad value at the same moment, so looking up whether it was named
    // and noting it have to be one step; otherwise two of them could both warn.
    EXPECT_EQ(linesContaining("recordCountLimit=abc").size(), 1);
    EXPECT_EQ(linesContaining("LenRegion=wide").size(), 1);
}

// ---- run values: set by the host, plug-ins and the modules ----

struct RunRow {
    // Last part of the test's name, with the same limits as in the file rows.
    const char* name;
    const SettingKey* key;
    // Stored as it is, without a file in between, so a row can hand over a double, an int, a bool
    // or text. This is how NaN and infinity get in.
    QVariant stored;
    QVariant expected;
    const char* message;  // null: no warning
};
void PrintTo(const RunRow& row, std::ostream* os) { *os << row.name; }

class RunValues : public TestSupport::TestHomeTest, public ::testing::WithParamInterface<RunRow>
{
};

// NaN needs a row of its own: each ordered comparison with it is false, so a check that only asks
// for "below the minimum or above the maximum" would let it pass. Text that holds a number is
// converted, so "110.5" reads as 110.5. For printStatus a value outside the list is replaced by
// the default, unlike recordSaveTime above, which keeps it.
const RunRow kRunRows[] = {
    // double
    {"fieldWord", &Core::RunValue::lenRegion, QStringLiteral("abc"), 0.0,
     "Settings::runValue:: run value LenRegion=abc is not allowed (a number from 0 to 2000); the default 0 is used."},
    {"fieldNegative", &Core::RunValue::lenRegion, -5.0, 0.0, "LenRegion=-5 is not allowed"},
    {"fieldNotANumber", &Core::RunValue::lenRegion, std::numeric_limits<double>::quiet_NaN(), 0.0,
     "LenRegion=nan is not allowed"},
    {"fieldInfinite", &Core::RunValue::lenRegion, std::numeric_limits<double>::infinity(), 0.0,
     "LenRegion=inf is not allowed"},
    {"fieldPastLargest", &Core::RunValue::lenRegion, 5000.0, 0.0, "LenRegion=5000 is not allowed"},
    {"fieldAccepted", &Core::RunValue::lenRegion, 110.5, 110.5, nullptr},
    {"fieldAsText", &Core::RunValue::lenRegion, QStringLiteral("110.5"), 110.5, nullptr},
    // int range: a step of 0 would never advance the serial
    {"transformCountZero", &Core::RunValue::transformCount, 0, 1, "print/transformCount=0 is not allowed"},
    {"transformCountAccepted", &Core::RunValue::transformCount, 3, 3, nullptr},
    // bool
    {"testPrintGarbage", &Core::RunValue::isTestPrint, QStringLiteral("garbage"), false,
     "run value isTestPrint=garbage is not allowed (true or false); the default false is used."},
    {"forbidAccepted", &Core::RunValue::ioForbidMarkLock, true, true, nullptr},
    // enum without a meaning for other values
    {"printStatusOther", &Core::RunValue::printStatus, 4, 0, "PrintStatus=4 is not allowed"},
};

TEST_P(RunValues, ReadGivesTheValueOrTheDefaultWithOneWarning)
{
    const RunRow& row = GetParam();
    Settings* s = Settings::instance();
    s->setRunValue(*row.key, row.stored);
    const QVariant typed = s->runValue(*row.key);
    // The read by name must go through the same check as the read by key. Both happen before the
    // warnings are counted, so the two ways also share the memory of what was already named.
    const QVariant byName = s->runValue(row.key->key());
    EXPECT_EQ(typed, row.expected) << typed.toString().toStdString();
    EXPECT_EQ(byName, row.expected) << byName.toString().toStdString();
    // Run values are named in the warning by their full key, slash included, so the name is not
    // cut here. The equals sign ties the match to the place where the value is shown.
    const QStringList warned = linesContaining(QString::fromLatin1(row.key->name) + "=");
    if (!row.message) {
        EXPECT_TRUE(warned.isEmpty()) << warned.join("\n").toStdString();
        return;
    }
    ASSERT_EQ(warned.size(), 1) << warned.join("\n").toStdString();
    EXPECT_TRUE(warned.first().contains(QString::fromUtf8(row.message))) << warned.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, RunValues, ::testing::ValuesIn(kRunRows),
                         [](const ::testing::TestParamInfo<RunRow>& row) { return std::string(row.param.name); });

TEST_F(SettingsChecks, AbsentRunValuesReadAsTheirDefault)
{
    Settings* s = Settings::instance();
    // Reading by key fills in the default from the table, here true, 1 and 0.0, though nothing was
    // stored.
    EXPECT_EQ(s->runValue(Core::RunValue::laserStatusOK), QVariant(true));
    EXPECT_EQ(s->runValue(Core::RunValue::transformCount), QVariant(1));
    EXPECT_EQ(s->runValue(Core::RunValue::lenRegion), QVariant(0.0));
    // This key has no default to give, so its absence shows as an invalid QVariant.
    EXPECT_FALSE(s->runValue(Core::RunValue::outerMark).isValid());
    EXPECT_FALSE(s->runValue(QStringLiteral("LenRegion")).isValid()); // by name: absent stays absent
    // The reads above must not store the default they returned: the key is still absent
    // afterwards.
    EXPECT_FALSE(s->hasRunValue(Core::RunValue::lenRegion));
}

// ---- the table itself ----

TEST(SettingKeyTable, NamesAreUniqueAndDefaultsAllowed)
{
    int count = 0;
    const SettingKey* const* keys = Core::allSettingKeys(&count);
    // One set for both stores, so a file setting and a run value may not share a name either.
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        const SettingKey& key = *keys[i];
        EXPECT_FALSE(seen.contains(key.key())) << key.name;
        seen.insert(key.key());
        // Compares addresses, not contents: the lookup must return the very entry of the table, in
        // the store the key belongs to.
        EXPECT_EQ(Core::findSettingKey(key.store, key.key()), &key) << key.name;
        // The slash separates the ini section from the key, and writeIni above relies on it as
        // well.
        if (key.store == SettingKey::Persistent) {
            EXPECT_TRUE(key.key().contains('/')) << key.name << ": settings.ini keys have a group";
        }
        // Only these types have a range. The default replaces a refused value, so it must lie
        // within the limits itself.
        if (key.type == SettingKey::Int || key.type == SettingKey::Choice || key.type == SettingKey::Double) {
            EXPECT_TRUE(key.defaultValue >= key.minimum && key.defaultValue <= key.maximum) << key.name;
        }
    }
}

TEST(SettingKeyTable, EveryKeyOfTheHeaderIsInTheTable)
{
    // The header is read as text, since the compiled program cannot list constants that someone
    // forgot to add to the table.
    QFile header(QDir(sourceDir()).filePath("host/core/SettingKeys.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly)) << header.fileName().toStdString();
    const QString text = QString::fromUtf8(header.readAll());
    // The first group is the constant's name, the second the key in quotes. The raw string needs
    // its own delimiter because the pattern contains a bracket followed by a quote, which would
    // end a plain one. The spaces are literal, so a definition must keep this spacing on one line
    // to be found.
    const QRegularExpression definition(R"re(inline constexpr SettingKey (\w+) = \w+\("([^"]+)")re");
    int found = 0;
    for (auto it = definition.globalMatch(text); it.hasNext(); ++found) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2);
        // The text does not tell which store a key belongs to, so a hit in either one is enough.
        EXPECT_TRUE(Core::findSettingKey(SettingKey::Persistent, name) || Core::findSettingKey(SettingKey::Run, name))
            << m.captured(1).toStdString() << " (" << name.toStdString() << ") is missing from allSettingKeys";
    }
    int count = 0;
    Core::allSettingKeys(&count);
    // Guards the pattern itself: if a definition is written in a form it does not match, the loop
    // above skips it silently, but the table then has more entries than were found.
    EXPECT_EQ(found, count) << "a definition the pattern does not see";
}

TEST(SettingKeyTable, DocsListEveryKeyAsTheHeaderDefinesIt)
{
    QFile doc(QDir(sourceDir()).filePath("docs/settings.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly)) << doc.fileName().toStdString();
    const QString text = QString::fromUtf8(doc.readAll());
    const QString begin = QStringLiteral("<!-- table: begin -->\n");
    const QString end = QStringLiteral("<!-- table: end -->");
    // The begin marker includes its line break, so the text between the markers starts directly
    // with the first line of the table.
    const int from = text.indexOf(begin);
    const int to = text.indexOf(end);
    ASSERT_TRUE(from >= 0 && to > from) << "docs/settings.md has no table markers";
    const QString table = text.mid(from + begin.size(), to - from - begin.size());
    const QString expected = Core::settingKeysMarkdown();
    // The comparison is exact, down to spaces and line breaks. On a difference the table made from
    // the code goes to the temporary folder, so the docs can be updated by copying it.
    if (table != expected) {
        // The table to paste between the markers.
        QFile out(QDir::temp().filePath("vxmark-settings-table.md"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(expected.toUtf8());
        // Reported even if the temporary file could not be written; the failure does not depend on
        // it.
        ADD_FAILURE() << "docs/settings.md differs from host/core/SettingKeys.h; the table is in "
                      << out.fileName().toStdString();
    }
}

// The keys are spelt in one place: a product source that writes a key's
// name itself bypasses the table (and its defaults drift apart again).
TEST(SettingKeyTable, ProductSourcesNameKeysOnlyThroughTheHeader)
{
    int count = 0;
    const SettingKey* const* keys = Core::allSettingKeys(&count);
    QStringList quoted;
    // The quotes belong to the search text, so only a complete string literal counts: for
    // LenRegion, a literal "LenRegionX" is no hit.
    for (int i = 0; i < count; ++i)
        quoted << QStringLiteral("\"%1\"").arg(keys[i]->key());
    // Collected over all folders and reported at the end, so one run shows every place and not
    // just the first.
    QStringList offenders;
    const QDir root(sourceDir());
    for (const char* folder : {"host", "print", "markapi", "apps"}) {
        QDirIterator it(root.filePath(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            // The prefix covers both the header and its source file, where the names have to be
            // written out.
            if (relative.startsWith("host/core/SettingKeys."))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            int lineNo = 0;
            while (!file.atEnd()) {
                QString line = QString::fromUtf8(file.readLine());
                ++lineNo;
                // Comments may name a key; code may not.
                const QString trimmed = line.trimmed();
                // Catches the opening line of a block comment and the following lines that begin
                // with a star.
                if (trimmed.startsWith('*') || trimmed.startsWith("/*"))
                    continue;
                // Cuts the line at the first double slash, so a key named in a comment behind code
                // does not count, while the code before it is still searched.
                if (line.contains("//"))
                    line.truncate(line.indexOf("//"));
                // A line that holds two keys gives two entries, each with the path relative to the
                // root and the line it was found on.
                for (const QString& q : qAsConst(quoted))
                    if (line.contains(q))
                        offenders << QStringLiteral("%1:%2: %3").arg(relative).arg(lineNo).arg(q);
            }
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join("\n").toStdString();
}

} // namespace
