/*
 * Serves persistent settings from an INI file and process-wide values from memory, through one
 * shared instance. The home directory is resolved and the file opened on first need, and both stay
 * cached until the home is switched. Public methods take m_mutex and then call the helpers ending
 * in Locked, which expect it to be held; the mutex is not recursive, so code holding it must not
 * call a public method.
 */
#include "core/Settings.h"

#include "core/ConsoleSingleton.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace Core {

namespace {

// VX_HOME is used as it stands, while the data directory gets /vxmark appended:
// XDG_DATA_HOME=/data gives /data/vxmark.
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

} // namespace

Settings::Settings() = default;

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

QString Settings::homeDir()
{
    Settings* s = instance();
    std::lock_guard<std::mutex> lock(s->m_mutex);
    return s->m_overrideDir;
}

// Deleting the QSettings object also writes its pending changes to the old file. Clearing m_home
// matters as much as the new override, since homeLocked() resolves the directory again only when
// m_home is empty.
void Settings::switchHome(const QString& dir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    delete m_settings;
    m_settings = nullptr;
    m_overrideDir = dir;
    m_home.clear();
    m_runValues.clear();
}

// Takes effect when the home is next resolved, so call it before the first access or before a
// switch of home.
void Settings::setCreateHome(bool create)
{
    Settings* s = instance();
    std::lock_guard<std::mutex> lock(s->m_mutex);
    s->m_createHome = create;
}

// Caller holds m_mutex. The cached path is absolute, so a later change of the working directory
// does not move the home.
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

// Caller holds m_mutex. The returned object belongs to this class and is deleted by switchHome(),
// so it must not be kept after the lock is released.
QSettings* Settings::settingsLocked() const
{
    if (m_settings)
        return m_settings;
    QString path = homeLocked() + QStringLiteral("/settings.ini");
    const QFileInfo info(path);
    // A missing file passes, and so does one of exactly 1048576 bytes.
    if (info.exists() && (!info.isFile() || info.size() > MaxFileSize)) {
        // A link to a device, or a file no settings file grows to, would be
        // read whole: the run goes on with the defaults, and saves nothing there.
        static QTemporaryDir stand;
        // Logged once per opening, as the result is cached below. The mutex is held here, so
        // logging must not lead back into Settings.
        ConsoleSingleton::instance()->error(
            "Settings:: %s: not a regular file or larger than %lld bytes; defaults used, changes not kept.",
            qPrintable(path), static_cast<long long>(MaxFileSize));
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

// Returns the path in the home directory even when settingsLocked() has opened the temporary file.
QString Settings::settingsFilePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return homeLocked() + QStringLiteral("/settings.ini");
}

QVariant Settings::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return settingsLocked()->value(key, defaultValue);
}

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

void Settings::remove(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QSettings* s = settingsLocked();
    s->remove(key);
    s->sync();
}

QVariant Settings::runValue(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runValues.value(key);
}

void Settings::setRunValue(const QString& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runValues.insert(key, value);
}

// Tells a key stored with an invalid QVariant from an absent one, which runValue() cannot.
bool Settings::hasRunValue(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runValues.contains(key);
}

void Settings::removeRunValue(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runValues.remove(key);
}

void Settings::clearRunValues()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runValues.clear();
}

} // namespace Core
