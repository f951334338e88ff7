#pragma once
// The board configuration, read from <home>/board.json (keys in
// docs/board-config.md). A missing file gives the defaults; a bad file is
// reported with one error line naming the file, the key and the value, and
// the defaults are kept, except for an unknown backend: then backendError()
// says so and no board marks. Setters change the values in memory (tests and
// program overrides); save() writes them back.
//
// Threads: getters and setters may be called from any thread (the generator
// thread reads the driver parameters); m_mutex guards every value and the
// listener list. Listeners are called without the lock held.

#include "laser/InfraredCalibParams.h"
#include "laser/IOConfigParams.h"
#include "laser/JsonError.h"
#include "laser/LaserCalibratParams.h"
#include "laser/LaserDriverParams.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <mutex>

namespace Laser {

class LaserStatusListener;

class VXLASER_EXPORT LaserConfig
{
public:
    //! Largest board.json read, bytes; a configuration is a few kilobytes.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    //! Park position of the galvo after a run.
    enum MoveToPositionType { NoMove = 0, MoveToOrigin = 1, MoveToFixedPosition = 2 };

    //! Created and loaded from the home directory on first use.
    static LaserConfig* instance();

    //! <home>/board.json.
    QString filePath() const;
    //! Reads filePath(): true when the file is absent (defaults) or good.
    bool reload();
    //! Reads path; on failure the defaults are in place and the error is logged.
    bool load(const QString& path);
    //! Writes filePath() through a temporary file.
    bool save() const;
    bool saveTo(const QString& path) const;
    //! Back to the built-in defaults (the listeners stay).
    void resetToDefaults();

    QJsonObject toJson() const;
    //! Applies json; on the first bad or unknown key the values stay as they
    //! were and error tells which.
    bool fromJson(const QJsonObject& json, JsonError* error = nullptr);

    QString backend() const;                   //!< board backend name, default "sim"
    //! An unknown name sets backendError(); a known one clears it.
    void setBackend(const QString& backend);
    //! Empty when the configured backend exists; else why not (the file, the
    //! value, the known names). CmdExecuteWin then makes a board that refuses
    //! every command.
    QString backendError() const;
    double timeFactor() const;                 //!< simulated-board time scale, 0 = instant, 1 = real time
    void setTimeFactor(double factor);
    LaserDriverParams laserDriverParams() const;
    void setLaserDriverParams(const LaserDriverParams& params);
    LaserCalibratParams laserCalibParams() const;
    void setLaserCalibParams(const LaserCalibratParams& params);
    InfraredCalibParams infraredCalibParams() const;
    void setInfraredCalibParams(const InfraredCalibParams& params);
    IOConfigParams ioConfigParams() const;
    void setIOConfigParams(const IOConfigParams& params);
    bool enableLaserStatus() const;            //!< query and report the laser status
    void setEnableLaserStatus(bool enable);
    bool hasValidMultiCalib() const;           //!< a valid multi-point field calibration exists
    void setHasValidMultiCalib(bool valid);
    int moveToPositionType() const;            //!< MoveToPositionType
    void setMoveToPositionType(int type);
    double moveToFixedXPosition() const;       //!< mm
    void setMoveToFixedXPosition(double x);
    double moveToFixedYPosition() const;       //!< mm
    void setMoveToFixedYPosition(double y);

    //! Ignores null and duplicates; not owned.
    void addLaserStatusListener(LaserStatusListener* listener);
    void removeLaserStatusListener(LaserStatusListener* listener);
    //! Calls every listener, in registration order, in the calling thread.
    void notifyLaserStatusListeners(bool ok, const QString& message);

private:
    LaserConfig();
    LaserConfig(const LaserConfig&) = delete;
    LaserConfig& operator=(const LaserConfig&) = delete;

    //! The configured values, copied as a whole under m_mutex.
    struct Values
    {
        QString backend = QStringLiteral("sim");
        double timeFactor = 1.0;
        LaserDriverParams driver;
        LaserCalibratParams laserCalib;
        InfraredCalibParams infraredCalib;
        IOConfigParams io;
        bool enableLaserStatus = false;
        bool hasValidMultiCalib = false;
        int moveToPositionType = NoMove;
        double moveToFixedX = 0.0; //!< mm
        double moveToFixedY = 0.0; //!< mm
    };
    static QJsonObject valuesToJson(const Values& v);
    static bool valuesFromJson(const QJsonObject& json, Values* v, JsonError* error);

    template <class T>
    T value(T Values::*member) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values.*member;
    }
    template <class T>
    void setValue(T Values::*member, const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.*member = value;
    }

    mutable std::mutex m_mutex; // guards m_values, m_backendError and m_listeners
    Values m_values;
    QString m_backendError;
    QList<LaserStatusListener*> m_listeners; //!< not owned
};

} // namespace Laser
