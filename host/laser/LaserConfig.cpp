/*
 * Keeps the host's laser settings in one process-wide record, loaded from a JSON file in the
 * application directory on first use and written back on request. A load first restores the
 * defaults, then reads and checks the file, and replaces the record only if every key passes. A
 * bad backend name is also kept as an error text until a later load or setBackend() replaces or
 * clears it. One mutex guards the values, that text and the listener list; it is not recursive, so
 * no method here calls another locking method while holding it.
 */
#include "laser/LaserConfig.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "laser/BoardFactory.h"
#include "laser/JsonFieldReader.h"
#include "laser/LaserStatusListener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace Laser {

namespace {

const char* const kFileName = "board.json";

} // namespace

LaserConfig* LaserConfig::instance()
{
    // Made and loaded once, on first use from any thread.
    static LaserConfig* config = [] {
        // Never deleted, so the pointer stays usable while other static objects are destroyed.
        // Nothing that reload() runs may call instance(), because this initializer would then be
        // entered again before it has finished.
        auto* c = new LaserConfig();
        c->reload();
        return c;
    }();
    return config;
}

LaserConfig::LaserConfig() = default;

QString LaserConfig::filePath() const
{
    return QDir(Core::Settings::instance()->applicationDirPath()).filePath(QString::fromLatin1(kFileName));
}

bool LaserConfig::reload()
{
    return load(filePath());
}

bool LaserConfig::load(const QString& path)
{
    // Starting from the defaults makes the result depend on the file alone: keys it leaves out do
    // not keep values from an earlier load, and each early return below leaves the defaults in
    // place.
    resetToDefaults();
    QFile file(path);
    // A missing file is a normal first start and counts as success with defaults; a path that
    // exists but cannot be used is a failure.
    if (!file.exists())
        return true;
    if (!QFileInfo(path).isFile()) {
        Core::ConsoleSingleton::instance()->error("LaserConfig::load:: %s: not a regular file; defaults kept.",
                                                  qPrintable(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Core::ConsoleSingleton::instance()->error("LaserConfig::load:: %s: cannot read (%s); defaults kept.",
                                                  qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    // Read at most one byte beyond the limit: a file that grows while read,
    // or a link to a device, cannot fill the memory.
    const QByteArray data = file.read(MaxFileSize + 1);
    // The extra byte tells the cases apart: a file of exactly MaxFileSize bytes passes, while one
    // byte more makes data longer than the limit. The size is taken from what was read, not from
    // what the file system reports.
    if (data.size() > MaxFileSize) {
        Core::ConsoleSingleton::instance()->error("LaserConfig::load:: %s: larger than %lld bytes; defaults kept.",
                                                  qPrintable(path), static_cast<long long>(MaxFileSize));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        Core::ConsoleSingleton::instance()->error("LaserConfig::load:: %s: not valid JSON at offset %d (%s); defaults kept.",
                                                  qPrintable(path), parseError.offset,
                                                  qPrintable(parseError.errorString()));
        return false;
    }
    if (!doc.isObject()) {
        Core::ConsoleSingleton::instance()->error("LaserConfig::load:: %s: the top level is not a JSON object; defaults kept.",
                                                  qPrintable(path));
        return false;
    }
    JsonError error;
    if (!fromJson(doc.object(), &error)) {
        // Errors in nested records carry a dotted path, such as
        // "laserDriver.fiber.minPwmFrequency", so this matches only the top-level key.
        if (error.key() == QLatin1String("backend")) {
            // No board stands in for a misspelt one: nothing is marked until
            // the file names a backend that exists.
            QString reason = error.reason();
            // An unknown name already brings the list of choices in its reason; a value the reader
            // itself refused, such as a number, does not, so the list is added here.
            if (!reason.contains(QLatin1String("expected one of")))
                reason += QStringLiteral("; expected one of: %1").arg(BoardFactory::names().join(QStringLiteral(", ")));
            const QString text = QStringLiteral("%1: bad value of key \"backend\": %2 (%3)").arg(path, error.value(), reason);
            Core::ConsoleSingleton::instance()->error("LaserConfig::load:: %s; no board until it is corrected.",
                                                      qPrintable(text));
            // Locked only now, since resetToDefaults() and fromJson() take the same mutex. The
            // values are back at their defaults, including a default backend name, so this text is
            // the only trace of the bad one.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_backendError = text;
            return false;
        }
        Core::ConsoleSingleton::instance()->error("LaserConfig::load:: %s: bad value of key \"%s\": %s (%s); defaults kept.",
                                                  qPrintable(path), qPrintable(error.key()),
                                                  qPrintable(error.value()), qPrintable(error.reason()));
        return false;
    }
    return true;
}

bool LaserConfig::save() const
{
    return saveTo(filePath());
}

bool LaserConfig::saveTo(const QString& path) const
{
    // Written through a temporary file and renamed, so a failed write keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Core::ConsoleSingleton::instance()->error("LaserConfig::save:: %s: cannot write (%s).", qPrintable(path),
                                                  qPrintable(file.errorString()));
        return false;
    }
    // toJson() copies the values under the lock and releases it, so no other thread waits for the
    // disk. The result of write() is not needed: QSaveFile remembers a write error and commit()
    // then fails.
    file.write(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        Core::ConsoleSingleton::instance()->error("LaserConfig::save:: %s: cannot write (%s).", qPrintable(path),
                                                  qPrintable(file.errorString()));
        return false;
    }
    return true;
}

void LaserConfig::resetToDefaults()
{
    // Values and error text change under one lock, so a default backend is not left paired with
    // the complaint about an older name.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values = Values();
    m_backendError.clear();
}

QJsonObject LaserConfig::valuesToJson(const Values& v)
{
    // The keys must match those in valuesFromJson(): finish() refuses a key that was not read
    // there, so a field added only here would make the next load of a saved file fail.
    QJsonObject json;
    json.insert(QStringLiteral("backend"), v.backend);
    json.insert(QStringLiteral("timeFactor"), v.timeFactor);
    json.insert(QStringLiteral("enableLaserStatus"), v.enableLaserStatus);
    json.insert(QStringLiteral("hasValidMultiCalib"), v.hasValidMultiCalib);
    json.insert(QStringLiteral("moveToPositionType"), v.moveToPositionType);
    json.insert(QStringLiteral("moveToFixedXPosition"), v.moveToFixedX);
    json.insert(QStringLiteral("moveToFixedYPosition"), v.moveToFixedY);
    json.insert(QStringLiteral("laserCalib"), v.laserCalib.toJson());
    json.insert(QStringLiteral("infraredCalib"), v.infraredCalib.toJson());
    json.insert(QStringLiteral("laserDriver"), v.driver.toJson());
    json.insert(QStringLiteral("ioConfig"), v.io.toJson());
    return json;
}

bool LaserConfig::valuesFromJson(const QJsonObject& json, Values* v, JsonError* error)
{
    // The reader keeps the first failure and skips later reads, so on false *v may be partly
    // filled and the caller must discard it.
    JsonFieldReader r(json);
    // Read first because load() treats a backend error apart: with a bad backend and a bad
    // timeFactor in one file, the backend is the error kept.
    r.readString(QStringLiteral("backend"), v->backend, false);
    // Also tests the name already in *v when the key is absent. After a failed read there is
    // nothing new to test, hence ok().
    if (r.ok() && !BoardFactory::contains(v->backend))
        r.fail(QStringLiteral("backend"), v->backend,
               QStringLiteral("unknown board backend; expected one of: %1").arg(BoardFactory::names().join(QStringLiteral(", "))));
    r.readDouble(QStringLiteral("timeFactor"), v->timeFactor, 0.0, 1000.0);
    r.readBool(QStringLiteral("enableLaserStatus"), v->enableLaserStatus);
    r.readBool(QStringLiteral("hasValidMultiCalib"), v->hasValidMultiCalib);
    r.readChoice(QStringLiteral("moveToPositionType"), v->moveToPositionType, {NoMove, MoveToOrigin, MoveToFixedPosition});
    r.readDouble(QStringLiteral("moveToFixedXPosition"), v->moveToFixedX, -10000.0, 10000.0);
    r.readDouble(QStringLiteral("moveToFixedYPosition"), v->moveToFixedY, -10000.0, 10000.0);
    r.readRecord(QStringLiteral("laserCalib"), v->laserCalib);
    r.readRecord(QStringLiteral("infraredCalib"), v->infraredCalib);
    r.readRecord(QStringLiteral("laserDriver"), v->driver);
    r.readRecord(QStringLiteral("ioConfig"), v->io);
    // Must follow the last read, or keys still to be read would count as unknown.
    r.finish();
    if (error)
        *error = r.error();
    return r.ok();
}

QJsonObject LaserConfig::toJson() const
{
    // Held for the whole conversion, so the JSON shows one state of the settings and not a mix of
    // two.
    std::lock_guard<std::mutex> lock(m_mutex);
    return valuesToJson(m_values);
}

bool LaserConfig::fromJson(const QJsonObject& json, JsonError* error)
{
    // Works on a copy of the current values: absent keys keep what is set now, and a failure
    // changes nothing. Parsing runs unlocked because it asks the board registry, which has its own
    // mutex.
    Values v;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        v = m_values;
    }
    if (!valuesFromJson(json, &v, error))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values = v;
    return true;
}

QString LaserConfig::backend() const { return value(&Values::backend); }

void LaserConfig::setBackend(const QString& backend)
{
    // An override with a known name replaces what the file got wrong. The
    // registry is asked before the lock: it has a mutex of its own.
    const QString error = BoardFactory::contains(backend)
                              ? QString()
                              : QStringLiteral("unknown board backend \"%1\" (known: %2)")
                                    .arg(backend, BoardFactory::names().join(QStringLiteral(", ")));
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown name is stored as well; the error text beside it marks it as unusable. A known
    // name clears the text, including one left by load().
    m_values.backend = backend;
    m_backendError = error;
}

QString LaserConfig::backendError() const
{
    // Also empty when a load failed over some other key, since only a bad backend name sets it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_backendError;
}

// Each accessor names its field by a pointer to member. Setters pass the value on as given; the
// ranges and choices are tested in valuesFromJson(). The backend has its own setter above because
// its error text must change with it.
double LaserConfig::timeFactor() const { return value(&Values::timeFactor); }
void LaserConfig::setTimeFactor(double factor) { setValue(&Values::timeFactor, factor); }
LaserDriverParams LaserConfig::laserDriverParams() const { return value(&Values::driver); }
void LaserConfig::setLaserDriverParams(const LaserDriverParams& params) { setValue(&Values::driver, params); }
LaserCalibratParams LaserConfig::laserCalibParams() const { return value(&Values::laserCalib); }
void LaserConfig::setLaserCalibParams(const LaserCalibratParams& params) { setValue(&Values::laserCalib, params); }
InfraredCalibParams LaserConfig::infraredCalibParams() const { return value(&Values::infraredCalib); }
void LaserConfig::setInfraredCalibParams(const InfraredCalibParams& params) { setValue(&Values::infraredCalib, params); }
IOConfigParams LaserConfig::ioConfigParams() const { return value(&Values::io); }
void LaserConfig::setIOConfigParams(const IOConfigParams& params) { setValue(&Values::io, params); }
bool LaserConfig::enableLaserStatus() const { return value(&Values::enableLaserStatus); }
void LaserConfig::setEnableLaserStatus(bool enable) { setValue(&Values::enableLaserStatus, enable); }
bool LaserConfig::hasValidMultiCalib() const { return value(&Values::hasValidMultiCalib); }
void LaserConfig::setHasValidMultiCalib(bool valid) { setValue(&Values::hasValidMultiCalib, valid); }
int LaserConfig::moveToPositionType() const { return value(&Values::moveToPositionType); }
void LaserConfig::setMoveToPositionType(int type) { setValue(&Values::moveToPositionType, type); }
double LaserConfig::moveToFixedXPosition() const { return value(&Values::moveToFixedX); }
void LaserConfig::setMoveToFixedXPosition(double x) { setValue(&Values::moveToFixedX, x); }
double LaserConfig::moveToFixedYPosition() const { return value(&Values::moveToFixedY); }
void LaserConfig::setMoveToFixedYPosition(double y) { setValue(&Values::moveToFixedY, y); }

void LaserConfig::addLaserStatusListener(LaserStatusListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Skipping duplicates means one call per notification and lets a single remove undo any number
    // of adds.
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void LaserConfig::removeLaserStatusListener(LaserStatusListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.removeAll(listener);
}

void LaserConfig::notifyLaserStatusListeners(bool ok, const QString& message)
{
    QList<LaserStatusListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The calls run on a copy with the mutex released, so a listener may read or change
        // settings, or add and remove listeners, without locking itself out. Such list changes
        // take effect from the next notification.
        listeners = m_listeners;
    }
    for (LaserStatusListener* listener : listeners)
        listener->updateLaserStatusListener(ok, message);
}

} // namespace Laser
