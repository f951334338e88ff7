/*
 * Gives the process one shared store of settings: lasting ones in an INI file below the home
 * folder and run values in memory. A read takes the stored value, passes it through checkValue if
 * the key is in the table, and replaces a refused value by a default. Writes are not checked, so a
 * bad value shows up at the next read. One mutex guards all members; functions whose names end in
 * Locked expect the caller to hold it. Notes about bad values are collected under the lock and
 * reported after it is released.
 */
#include "core/Settings.h"

#include "core/ConsoleSingleton.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace Core {

namespace {

// VX_HOME is taken as the folder itself, XDG_DATA_HOME as its parent: with /data in the first the
// home is /data, with /data in the second it is /data/vxmark. A variable that is set but empty
// counts as unset.
QString defaultHomeDir()
{
    const QString env = qEnvironmentVariable("VX_HOME");
    if (!env.isEmpty())
        return env;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/vxmark");
}

// Accepted and Kept both deliver a typed value, Kept with a note. After Refused the output must
// not be used, since a number outside the limits has already been written to it.
enum class Verdict { Accepted, Kept, Refused };

//! A stored value in the key's type, or why not: "abc" for a whole number,
//! 0 for a limit of at least 1, "garbage" for a switch.
Verdict checkValue(const SettingKey& key, const QVariant& stored, QVariant* typed)
{
    // Values from an INI file mostly arrive as text, run values in the type the program stored, so
    // each branch handles both.
    const int type = stored.userType();
    const bool isText = type == QMetaType::QString || type == QMetaType::QByteArray;
    const QString text = isText ? stored.toString().trimmed() : QString();
    switch (key.type) {
    case SettingKey::Bool: {
        if (type == QMetaType::Bool) {
            *typed = stored.toBool();
            return Verdict::Accepted;
        }
        bool ok = false;
        qlonglong n = 0;
        if (isText) {
            const QString lower = text.toLower();
            if (lower == QLatin1String("true") || lower == QLatin1String("false")) {
                *typed = lower == QLatin1String("true");
                return Verdict::Accepted;
            }
            // Base 10 is fixed: "1" and "01" are read as 1, "0x1" is refused.
            n = text.toLongLong(&ok, 10);
        } else if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                   || type == QMetaType::ULongLong) {
            n = stored.toLongLong(&ok);
        }
        if (!ok || (n != 0 && n != 1))
            return Verdict::Refused;
        *typed = n == 1;
        return Verdict::Accepted;
    }
    case SettingKey::Int:
    case SettingKey::Choice: {
        bool ok = false;
        qlonglong n = 0;
        if (isText) {
            n = text.toLongLong(&ok, 10);
        } else if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                   || type == QMetaType::ULongLong) {
            n = stored.toLongLong(&ok);
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            // 3.0 passes as 3 and 3.5 is refused. The bound of 1e18 keeps the conversion to a
            // 64-bit integer within its range. Text is stricter: "3.0" is not a whole number.
            const double d = stored.toDouble();
            ok = std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e18;
            n = ok ? qlonglong(d) : 0;
        }
        // Has to come before the cast to int, which would otherwise cut a larger number down to a
        // wrong but plausible one.
        if (!ok || n < INT_MIN || n > INT_MAX)
            return Verdict::Refused;
        *typed = int(n);
        if (double(n) >= key.minimum && double(n) <= key.maximum)
            return Verdict::Accepted;
        // For showAlwaysType a 5 is kept because the key describes other numbers; for PrintStatus
        // a 2 is refused.
        return key.type == SettingKey::Choice && key.others ? Verdict::Kept : Verdict::Refused;
    }
    case SettingKey::Double: {
        bool ok = false;
        double d = 0;
        // A bool is left out on purpose of type: QVariant would convert true to 1.0.
        if (isText)
            d = text.toDouble(&ok);
        else if (type != QMetaType::Bool && stored.canConvert<double>())
            d = stored.toDouble(&ok);
        // The text forms of infinity and NaN parse as doubles, so finiteness is tested separately.
        if (!ok || !std::isfinite(d) || d < key.minimum || d > key.maximum)
            return Verdict::Refused;
        *typed = d;
        return Verdict::Accepted;
    }
    case SettingKey::Text:
        // An INI line with an unquoted comma reads as a list.
        if (type == QMetaType::QStringList)
            *typed = stored.toStringList().join(QLatin1Char(','));
        else if (stored.canConvert<QString>())
            *typed = stored.toString();
        else
            return Verdict::Refused;
        return Verdict::Accepted;
    // A list with one entry reads from the INI file as plain text, so it is wrapped; blank text
    // gives no entries instead of one empty entry.
    case SettingKey::TextList:
        if (type == QMetaType::QStringList)
            *typed = stored.toStringList();
        else if (isText)
            *typed = text.isEmpty() ? QStringList() : QStringList{stored.toString()};
        else
            return Verdict::Refused;
        return Verdict::Accepted;
    case SettingKey::Variant:
        break;
    }
    *typed = stored;
    return Verdict::Accepted;
}

//! The stored value as a message shows it: short, one line.
QString shownValue(const QVariant& stored)
{
    // A value without a text form is shown by its type name, for example <QDateTime> would appear
    // only if it could not be converted.
    QString text = stored.userType() == QMetaType::QStringList ? stored.toStringList().join(QLatin1Char(','))
        : stored.canConvert<QString>()                         ? stored.toString()
                                                               : QStringLiteral("<%1>").arg(QLatin1String(stored.typeName()));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // 57 characters plus three dots make 60, the longest text that is shown uncut.
    if (text.size() > 60)
        text = text.left(57) + QStringLiteral("...");
    return text;
}

//! "/home/op/settings.ini: [HistoryRecord] recordCountLimit" or "run value LenRegion".
QString placeOf(const SettingKey& key, const QString& file)
{
    if (key.store == SettingKey::Run)
        return QStringLiteral("run value %1").arg(key.key());
    const QString name = key.key();
    // "HistoryRecord/recordCountLimit" has its slash at index 13: the first 13 characters are the
    // section, the rest from index 14 is the key.
    const int slash = name.indexOf(QLatin1Char('/'));
    return QStringLiteral("%1: [%2] %3").arg(QDir::toNativeSeparators(file), name.left(slash), name.mid(slash + 1));
}

QString usedText(const QVariant& used)
{
    if (used.userType() == QMetaType::Bool)
        return used.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return shownValue(used);
}

} // namespace

Settings::Settings() = default;

// Deleting the QSettings object writes pending changes. The object from instance() is not deleted,
// so its changes reach the disk through the sync() calls of the writers.
Settings::~Settings()
{
    delete m_settings;
}

Settings* Settings::instance()
{
    // Lives for the whole process: other singletons may still read settings
    // from their static destructors.
    static Settings* settings = new Settings;
    return settings;
}

void Settings::setHomeDir(const QString& dir)
{
    instance()->switchHome(dir);
}

// Returns the folder that was set, which is empty while the default is in use;
// applicationDirPath() gives the resolved one.
QString Settings::homeDir()
{
    Settings* s = instance();
    std::lock_guard<std::mutex> lock(s->m_mutex);
    return s->m_overrideDir;
}

// Drops everything that belongs to the old home, run values included. The QSettings object and the
// path are made again at the next access; the note handler and the create flag stay.
void Settings::switchHome(const QString& dir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    delete m_settings;
    m_settings = nullptr;
    m_overrideDir = dir;
    m_home.clear();
    m_runValues.clear();
    m_noted.clear();
}

// Takes effect when the home path is next worked out. Once it is cached, a change has no effect
// until the home is switched, so call this first.
void Settings::setCreateHome(bool create)
{
    Settings* s = instance();
    std::lock_guard<std::mutex> lock(s->m_mutex);
    s->m_createHome = create;
}

// The path is worked out once and cached, so later changes of the environment variables are not
// seen before the next switch.
QString Settings::homeLocked() const
{
    if (m_home.isEmpty()) {
        const QString dir = m_overrideDir.isEmpty() ? defaultHomeDir() : m_overrideDir;
        if (m_createHome)
            QDir().mkpath(dir);
        m_home = QDir(dir).absolutePath();
    }
    return m_home;
}

// Opens the file at the first access and keeps the object until the home is switched. A missing
// file is fine: QSettings starts empty and creates it when something is written.
QSettings* Settings::settingsLocked() const
{
    if (m_settings)
        return m_settings;
    QString path = homeLocked() + QStringLiteral("/settings.ini");
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.size() > MaxFileSize)) {
        // A link to a device, or a file no settings file grows to, would be
        // read whole: the run goes on with the defaults, and saves nothing there.
        static QTemporaryDir stand;
        ConsoleSingleton::instance()->error(
            "Settings:: %s: not a regular file or larger than %lld bytes; defaults used, changes not kept.",
            qPrintable(path), static_cast<long long>(MaxFileSize));
        // With a path in a temporary folder, reading and writing work as usual for the rest of the
        // process. settingsFilePath() still names the file in the home folder.
        path = stand.filePath(QStringLiteral("settings.ini"));
    }
    m_settings = new QSettings(path, QSettings::IniFormat);
    return m_settings;
}

QString Settings::applicationDirPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return homeLocked();
}

QString Settings::historyRecordDirPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return homeLocked() + QStringLiteral("/historyrecord");
}

QString Settings::settingsFilePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return homeLocked() + QStringLiteral("/settings.ini");
}

// Turns a stored value into the one a reader gets. `note` is filled only for the first sight of a
// bad value; the caller must report it after releasing the mutex.
QVariant Settings::checkedLocked(const SettingKey& key, const QVariant& stored, const QVariant& fallback,
                                 QString* note) const
{
    QVariant typed;
    const Verdict verdict = checkValue(key, stored, &typed);
    if (verdict == Verdict::Accepted)
        return typed;
    // Once per key and value: a setting read at every mark is named once.
    const QString shown = shownValue(stored);
    // Uses the shortened text, so two long values that look the same in a message are noted once
    // together.
    const QString noted = key.key() + QLatin1Char('=') + shown;
    const bool first = !m_noted.contains(noted);
    if (first)
        m_noted.insert(noted);
    const QString method = key.store == SettingKey::Run ? QStringLiteral("runValue") : QStringLiteral("value");
    const QString place = placeOf(key, key.store == SettingKey::Run ? QString() : settingsLocked()->fileName());
    if (verdict == Verdict::Kept) {
        if (first)
            *note = QStringLiteral("Settings::%1:: %2=%3 is none of %4; it is kept: other values %5.")
                        .arg(method, place, shown, key.allowedText(), QString::fromUtf8(key.others));
        return typed;
    }
    // A valid fallback from the caller wins over the table's default. For recordCountLimit=0
    // without a fallback the note ends in "is not allowed (a whole number from 1 to 2147483647);
    // the default 100000 is used."
    const QVariant used = fallback.isValid() ? fallback : key.defaultVariant();
    if (first)
        *note = QStringLiteral("Settings::%1:: %2=%3 is not allowed (%4); %5 is used.")
                    .arg(method, place, shown, key.allowedText(),
                         used.isValid() ? QStringLiteral("the default %1").arg(usedText(used))
                                        : QStringLiteral("no value"));
    return used;
}

// An empty handler sends the notes to the console again.
void Settings::setNoteHandler(NoteHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_noteHandler = std::move(handler);
}

void Settings::report(const QString& note) const
{
    // The handler is copied under the lock and called without it, so it may itself read settings;
    // the mutex is not recursive and would block otherwise.
    NoteHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handler = m_noteHandler;
    }
    if (handler)
        handler(note);
    else
        ConsoleSingleton::instance()->warning("%s", qPrintable(note));
}

// An absent key silently gives the table's default; only a stored value that fails the check
// causes a note.
QVariant Settings::value(const SettingKey& key) const
{
    QString note;
    QVariant result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QVariant stored = settingsLocked()->value(key.key());
        result = stored.isValid() ? checkedLocked(key, stored, QVariant(), &note) : key.defaultVariant();
    }
    if (!note.isEmpty())
        report(note);
    return result;
}

// The value is stored as given; limits are applied when it is read back.
void Settings::setValue(const SettingKey& key, const QVariant& value)
{
    setValue(key.key(), value);
}

bool Settings::contains(const SettingKey& key) const
{
    return contains(key.key());
}

void Settings::remove(const SettingKey& key)
{
    remove(key.key());
}

// Works like value(), but on the memory store. hasRunValue() tells a stored value from the default
// returned here.
QVariant Settings::runValue(const SettingKey& key) const
{
    QString note;
    QVariant result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_runValues.constFind(key.key());
        result = it != m_runValues.constEnd() ? checkedLocked(key, it.value(), QVariant(), &note) : key.defaultVariant();
    }
    if (!note.isEmpty())
        report(note);
    return result;
}

void Settings::setRunValue(const SettingKey& key, const QVariant& value)
{
    setRunValue(key.key(), value);
}

bool Settings::hasRunValue(const SettingKey& key) const
{
    return hasRunValue(key.key());
}

void Settings::removeRunValue(const SettingKey& key)
{
    removeRunValue(key.key());
}

// Unlike the overload for a SettingKey, an absent key gives the caller's default even if the table
// has another. Names outside the table are returned unchecked.
QVariant Settings::value(const QString& key, const QVariant& defaultValue) const
{
    // Needs no lock, because the lookup table does not change once it is built.
    const SettingKey* known = findSettingKey(SettingKey::Persistent, key);
    QString note;
    QVariant result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QVariant stored = settingsLocked()->value(key);
        if (!stored.isValid())
            return defaultValue;
        result = known ? checkedLocked(*known, stored, defaultValue, &note) : stored;
    }
    if (!note.isEmpty())
        report(note);
    return result;
}

// The change is written at once, still under the mutex, so other threads wait for the disk.
void Settings::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QSettings* s = settingsLocked();
    s->setValue(key, value);
    // QSettings writes through a temporary file and renames it.
    s->sync();
}

bool Settings::contains(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return settingsLocked()->contains(key);
}

// QSettings also removes everything below the name, so passing a section such as "Station" deletes
// all its keys.
void Settings::remove(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QSettings* s = settingsLocked();
    s->remove(key);
    s->sync();
}

// An absent value gives an invalid QVariant here even for a known key; only the overload for a
// SettingKey fills in the default.
QVariant Settings::runValue(const QString& key) const
{
    const SettingKey* known = findSettingKey(SettingKey::Run, key);
    QString note;
    QVariant result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_runValues.constFind(key);
        if (it == m_runValues.constEnd())
            return QVariant();
        result = known ? checkedLocked(*known, it.value(), QVariant(), &note) : it.value();
    }
    if (!note.isEmpty())
        report(note);
    return result;
}

// Replaces an earlier value of the same name without checking its type or range.
void Settings::setRunValue(const QString& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runValues.insert(key, value);
}

bool Settings::hasRunValue(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runValues.contains(key);
}

// After this, a read through the SettingKey returns the default again.
void Settings::removeRunValue(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runValues.remove(key);
}

// Leaves the list of noted values alone, so a bad value that is stored again is not reported a
// second time.
void Settings::clearRunValues()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runValues.clear();
}

} // namespace Core
