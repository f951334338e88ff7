/*
 * Keeps the board settings in one process-wide object and moves them between memory and a JSON
 * file. Loading runs from path checks through the size limit and the JSON parser to fromJson(),
 * which fills a copy of the values and stores it only when the whole object was accepted; saving
 * goes the reverse way through toJson(). The two static converters take no lock and work on the
 * Values they are given, while the public methods hold m_mutex for short copies. That mutex is not
 * recursive, so a method must not call another locking one while holding it.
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
        // Not deleted here, so the object stays usable for threads and static destructors that
        // still need it at program end.
        auto* c = new LaserConfig();
        // Runs while the static is still being initialised, so nothing called from reload() may
        // use instance(). The result is dropped: after a bad file the program goes on with the
        // defaults.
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
    // The reset comes first so that each early return below leaves the defaults in place, and so
    // that fromJson(), which starts from the current values, gives absent keys their default and
    // not a value from an earlier load.
    resetToDefaults();
    QFile file(path);
    // A missing file counts as success, but an empty one does not: it reaches the parser and fails
    // there.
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
    // The limit is 1048576 bytes: a file of exactly that size passes, one that yields 1048577 is
    // refused.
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
    // toJson() copies the values under the lock and the disk work runs without it, so slow storage
    // does not hold up other threads. The result of write() needs no test here, because QSaveFile
    // remembers a write error and commit() then returns false.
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
    std::lock_guard<std::mutex> lock(m_mutex);
    // The defaults come from the member initialisers of Values, so a new field needs its default
    // there and no change here.
    m_values = Values();
}

QJsonObject LaserConfig::valuesToJson(const Values& v)
{
    // The keys must match those in valuesFromJson(), or a saved file would not load again. Some
    // differ from the field names, such as laserDriver for driver and moveToFixedXPosition for
    // moveToFixedX.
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

// Fills v field by field, so after a failure it can hold a mix of old and new values. The caller
// passes a scratch copy and drops it on false.
bool LaserConfig::valuesFromJson(const QJsonObject& json, Values* v, JsonError* error)
{
    JsonFieldReader r(json);
    r.readString(QStringLiteral("backend"), v->backend, false);
    // A readable name can still be unknown to the factory. The ok() test comes first so that an
    // error already found in reading the key is not replaced by this one.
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
    // Comes after the last read, so that all known keys have been asked for by then; a new setting
    // needs its read above this line.
    r.finish();
    if (error)
        *error = r.error();
    return r.ok();
}

QJsonObject LaserConfig::toJson() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return valuesToJson(m_values);
}

bool LaserConfig::fromJson(const QJsonObject& json, JsonError* error)
{
    // Starting from the current values makes json a partial update: {"timeFactor": 0} changes that
    // one value and leaves the other ten alone.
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

QString LaserConfig::backend() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.backend;
}

void LaserConfig::setBackend(const QString& backend)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.backend = backend;
}

double LaserConfig::timeFactor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.timeFactor;
}

void LaserConfig::setTimeFactor(double factor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.timeFactor = factor;
}

// Returns a copy made under the lock, so a reader never sees a half-written record. To change one
// field, edit the copy and pass it to setLaserDriverParams().
LaserDriverParams LaserConfig::laserDriverParams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.driver;
}

void LaserConfig::setLaserDriverParams(const LaserDriverParams& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.driver = params;
}

LaserCalibratParams LaserConfig::laserCalibParams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.laserCalib;
}

void LaserConfig::setLaserCalibParams(const LaserCalibratParams& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.laserCalib = params;
}

InfraredCalibParams LaserConfig::infraredCalibParams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.infraredCalib;
}

void LaserConfig::setInfraredCalibParams(const InfraredCalibParams& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.infraredCalib = params;
}

IOConfigParams LaserConfig::ioConfigParams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.io;
}

void LaserConfig::setIOConfigParams(const IOConfigParams& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.io = params;
}

bool LaserConfig::enableLaserStatus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.enableLaserStatus;
}

void LaserConfig::setEnableLaserStatus(bool enable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.enableLaserStatus = enable;
}

bool LaserConfig::hasValidMultiCalib() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.hasValidMultiCalib;
}

void LaserConfig::setHasValidMultiCalib(bool valid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.hasValidMultiCalib = valid;
}

int LaserConfig::moveToPositionType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.moveToPositionType;
}

void LaserConfig::setMoveToPositionType(int type)
{
    // Stored as given, like the time factor and the fixed position; the permitted values are
    // checked in valuesFromJson() only.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.moveToPositionType = type;
}

double LaserConfig::moveToFixedXPosition() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.moveToFixedX;
}

void LaserConfig::setMoveToFixedXPosition(double x)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.moveToFixedX = x;
}

double LaserConfig::moveToFixedYPosition() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.moveToFixedY;
}

void LaserConfig::setMoveToFixedYPosition(double y)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.moveToFixedY = y;
}

void LaserConfig::addLaserStatusListener(LaserStatusListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The duplicate test and the append share one lock, so two threads adding the same listener
    // leave one entry, called once per notification.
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
    // The calls go through a copy, outside the lock, so a listener may use the getters or add and
    // remove listeners without a deadlock. One removed meanwhile is still called from this copy
    // and must stay alive until the loop is done.
    QList<LaserStatusListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_listeners;
    }
    for (LaserStatusListener* listener : listeners)
        listener->updateLaserStatusListener(ok, message);
}

} // namespace Laser
