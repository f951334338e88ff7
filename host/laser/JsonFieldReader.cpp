/*
 * Checks JSON values and copies them into the caller's variables, keeping the first error. Each
 * read goes through take(), which decides whether there is anything to check, and writes its
 * target only after the last check has passed. The caller runs finish() after its reads, since a
 * key counts as known only once it has been asked for. Checks across fields can still call fail()
 * after that.
 */
#include "laser/JsonFieldReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace Laser {

namespace {

// Integers travel as JSON numbers (doubles); only whole values in int range pass.
bool toWholeInt(const QJsonValue& v, int& out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range is tested before the cast because converting a double outside int range is
    // undefined. 3.0 passes and 3.5 does not; 2147483648 fails here too, so it is reported as not
    // an integer rather than out of range.
    if (!std::isfinite(d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    out = static_cast<int>(d);
    return true;
}

} // namespace

JsonFieldReader::JsonFieldReader(const QJsonObject& object) : m_object(object) {}

bool JsonFieldReader::take(const QString& key, QJsonValue& value)
{
    m_known.insert(key);
    // An explicit null counts as present, so it reaches the type check and is refused instead of
    // giving the default.
    if (!m_error.isNull() || !m_object.contains(key))
        return false;
    value = m_object.value(key);
    return true;
}

void JsonFieldReader::fail(const QString& key, const QJsonValue& value, const QString& reason)
{
    // JsonError is null while its reason is empty, so callers must pass a non-empty reason or the
    // failure is not recorded.
    if (m_error.isNull())
        m_error = JsonError(key, valueText(value), reason);
}

void JsonFieldReader::readBool(const QString& key, bool& value)
{
    QJsonValue v;
    if (!take(key, v))
        return;
    if (!v.isBool()) {
        fail(key, v, QStringLiteral("not a boolean"));
        return;
    }
    value = v.toBool();
}

void JsonFieldReader::readInt(const QString& key, int& value, int min, int max)
{
    QJsonValue v;
    if (!take(key, v))
        return;
    int i = 0;
    if (!toWholeInt(v, i)) {
        fail(key, v, QStringLiteral("not an integer"));
        return;
    }
    if (i < min || i > max) {
        fail(key, v, QStringLiteral("out of range %1..%2").arg(min).arg(max));
        return;
    }
    value = i;
}

void JsonFieldReader::readChoice(const QString& key, int& value, const QList<int>& allowed)
{
    QJsonValue v;
    if (!take(key, v))
        return;
    int i = 0;
    if (!toWholeInt(v, i)) {
        fail(key, v, QStringLiteral("not an integer"));
        return;
    }
    // With 0 and 1 allowed, a 2 gives the reason "not one of 0, 1".
    if (!allowed.contains(i)) {
        QStringList names;
        for (int a : allowed)
            names << QString::number(a);
        fail(key, v, QStringLiteral("not one of %1").arg(names.join(QStringLiteral(", "))));
        return;
    }
    value = i;
}

void JsonFieldReader::readDouble(const QString& key, double& value, double min, double max)
{
    QJsonValue v;
    if (!take(key, v))
        return;
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        fail(key, v, QStringLiteral("not a number"));
        return;
    }
    const double d = v.toDouble();
    if (d < min || d > max) {
        // Ten significant digits print a limit of 1000000000 in full instead of as 1e+09.
        fail(key, v, QStringLiteral("out of range %1..%2").arg(min, 0, 'g', 10).arg(max, 0, 'g', 10));
        return;
    }
    value = d;
}

void JsonFieldReader::readString(const QString& key, QString& value, bool allowEmpty)
{
    QJsonValue v;
    if (!take(key, v))
        return;
    if (!v.isString()) {
        fail(key, v, QStringLiteral("not a string"));
        return;
    }
    if (!allowEmpty && v.toString().isEmpty()) {
        fail(key, v, QStringLiteral("empty"));
        return;
    }
    value = v.toString();
}

void JsonFieldReader::readPoint(const QString& key, QPoint& value)
{
    QJsonValue v;
    if (!take(key, v))
        return;
    const QJsonArray a = v.toArray();
    int x = 0;
    int y = 0;
    // The order matters: toArray() yields an empty array for other types, and the size test keeps
    // at() within bounds. [1, 2.5] fails on its second element and leaves the caller's point
    // untouched.
    if (!v.isArray() || a.size() != 2 || !toWholeInt(a.at(0), x) || !toWholeInt(a.at(1), y)) {
        fail(key, v, QStringLiteral("not a point [x, y] of integers"));
        return;
    }
    value = QPoint(x, y);
}

void JsonFieldReader::finish()
{
    if (!m_error.isNull())
        return;
    // Stops at the first unknown key in the object's iteration order, as only one error is kept.
    for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
        if (!m_known.contains(it.key())) {
            fail(it.key(), it.value(), QStringLiteral("unknown key"));
            return;
        }
    }
}

QString JsonFieldReader::valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default: {
        // Wrap the scalar in an array to reuse Qt's JSON formatting.
        QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Drops the two brackets: [0.5] has five characters, and the three from index 1 are 0.5.
        // Strings keep their quotes.
        return QString::fromUtf8(text.mid(1, text.size() - 2));
    }
    }
}

} // namespace Laser
