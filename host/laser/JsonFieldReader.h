#pragma once
// Reads the fields of one JSON object into typed values with range checks.
// The first failure is kept (later reads do nothing), so a record's fromJson
// reads all its fields in a row and looks at error() once. Absent keys keep
// the value they had (the record's default); keys nobody asked for are an
// error when finish() runs, so that a misspelt key is not silently ignored.

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>

namespace Laser {

class JsonFieldReader
{
public:
    explicit JsonFieldReader(const QJsonObject& object);

    void readBool(const QString& key, bool& value);
    void readInt(const QString& key, int& value, int min, int max);
    //! An integer that must be one of allowed.
    void readChoice(const QString& key, int& value, const QList<int>& allowed);
    void readDouble(const QString& key, double& value, double min, double max);
    void readString(const QString& key, QString& value, bool allowEmpty);
    //! A point written as [x, y] (integers).
    void readPoint(const QString& key, QPoint& value);

    //! A nested record: T::fromJson(const QJsonObject&, JsonError*).
    template <typename T>
    void readRecord(const QString& key, T& value)
    {
        QJsonValue v;
        if (!take(key, v))
            return;
        if (!v.isObject()) {
            fail(key, v, QStringLiteral("not an object"));
            return;
        }
        JsonError inner;
        T record = T::fromJson(v.toObject(), &inner);
        if (!inner.isNull()) {
            m_error = inner.prefixed(key);
            return;
        }
        value = record;
    }

    //! Records a failure for key unless one is already kept.
    void fail(const QString& key, const QJsonValue& value, const QString& reason);

    //! Reports the first key of the object that no read asked for.
    void finish();

    bool ok() const { return m_error.isNull(); }
    JsonError error() const { return m_error; }

    //! Compact JSON text of any value (used in error texts).
    static QString valueText(const QJsonValue& value);

private:
    //! True when the key is present and no error is kept; marks the key as known.
    bool take(const QString& key, QJsonValue& value);

    QJsonObject m_object;
    QSet<QString> m_known;
    JsonError m_error;
};

} // namespace Laser
