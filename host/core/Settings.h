#pragma once

#include "core/CoreExport.h"

#include <mutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QSettings;

namespace Core {

// Persistent settings (INI file <home>/settings.ini) and run values shared by
// the modules of one process (kept in memory only).
// Shared by all threads: the main thread, the generator threads and the board
// thread read run values; every member is guarded by m_mutex.
class VXCORE_EXPORT Settings
{
public:
    //! Largest settings.ini read, bytes.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    static Settings* instance();

    // Switches the home directory and reopens settings.ini there; run values
    // are cleared. An empty dir returns to the default (VX_HOME, else
    // $XDG_DATA_HOME/vxmark, else ~/.local/share/vxmark).
    static void setHomeDir(const QString& dir);
    // The directory last given to setHomeDir; empty for the default.
    static QString homeDir();
    // Whether the home directory is created when first used (the default).
    // Programs that only read turn it off, so that looking at a file leaves
    // no home directory behind; settings then read as their defaults.
    static void setCreateHome(bool create);

    // The home directory; created when missing.
    QString applicationDirPath() const;
    // <home>/historyrecord (not created here).
    QString historyRecordDirPath() const;
    // <home>/settings.ini
    QString settingsFilePath() const;

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    // Written to the file at once.
    void setValue(const QString& key, const QVariant& value);
    bool contains(const QString& key) const;
    void remove(const QString& key);

    QVariant runValue(const QString& key) const; // invalid QVariant when absent
    void setRunValue(const QString& key, const QVariant& value);
    bool hasRunValue(const QString& key) const;
    void removeRunValue(const QString& key);
    void clearRunValues();

    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    Settings();
    void switchHome(const QString& dir);
    QString homeLocked() const;
    QSettings* settingsLocked() const;

    mutable std::mutex m_mutex;
    QString m_overrideDir;                    // from setHomeDir; empty = default
    mutable QString m_home;                   // resolved and created on first use
    bool m_createHome = true;                 // create m_home on first use
    mutable QSettings* m_settings = nullptr;  // opened on first use
    QVariantMap m_runValues;
};

} // namespace Core
