#pragma once

#include "core/CoreExport.h"
#include "core/SettingKeys.h"

#include <functional>
#include <mutex>
#include <QString>
#include <QVariant>
#include <QSet>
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

    // Checked reads of the keys of core/SettingKeys.h: a stored value of the
    // wrong type or outside what the key allows is named in one warning (once
    // per key and value) and the key's default is returned; so is an absent
    // one. A value outside a choice whose other values have a meaning is kept
    // and named once. The result holds the key's type (bool, int, double,
    // QString, QStringList; a variant key as stored).
    QVariant value(const SettingKey& key) const;
    void setValue(const SettingKey& key, const QVariant& value);
    bool contains(const SettingKey& key) const;
    void remove(const SettingKey& key);
    QVariant runValue(const SettingKey& key) const;
    void setRunValue(const SettingKey& key, const QVariant& value);
    bool hasRunValue(const SettingKey& key) const;
    void removeRunValue(const SettingKey& key);

    // By name: a name of the table is checked as above, except that an absent
    // key gives defaultValue and a refused one gives defaultValue when valid.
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

    //! Where the messages about refused values go: a program that shows the
    //! console's errors only passes a handler, so that a user sees them;
    //! empty (the default) writes them as console warnings. Any thread.
    using NoteHandler = std::function<void(const QString& note)>;
    void setNoteHandler(NoteHandler handler);

    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    Settings();
    void switchHome(const QString& dir);
    QString homeLocked() const;
    QSettings* settingsLocked() const;
    // The checked form of a stored value; fills *note with a message to
    // write (outside the lock) the first time a key and value need one.
    QVariant checkedLocked(const SettingKey& key, const QVariant& stored, const QVariant& fallback,
                           QString* note) const;
    //! Passes a note to the handler or the console; outside the lock.
    void report(const QString& note) const;

    mutable std::mutex m_mutex;
    QString m_overrideDir;                    // from setHomeDir; empty = default
    mutable QString m_home;                   // resolved and created on first use
    bool m_createHome = true;                 // create m_home on first use
    mutable QSettings* m_settings = nullptr;  // opened on first use
    QVariantMap m_runValues;
    mutable QSet<QString> m_noted;            // "key=value" already named in a message
    NoteHandler m_noteHandler;                // guarded by m_mutex
};

} // namespace Core
