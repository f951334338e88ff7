/*
 * Turns the raw fields of one JSON object into checked C++ values. Each typed reader goes through
 * take(), which notes the key, stops if an error is already held and fetches the raw value; the
 * reader then checks it and writes the caller's variable only when the checks have passed.
 * Failures run through fail(), failAt() and failAtText() into the shared error string, whose
 * emptiness is what ok() tests. finish() compares the object's keys with the noted ones, so it
 * belongs after the last read.
 */
#include "doc/JsonPlace.h"

#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace Doc {

// The error pointer is used without a null test, so it must point to a string that outlives this
// object. If that string already holds text, the reads return false from the start.
JsonPlace::JsonPlace(const QJsonObject& object, const QString& path, QString* error)
    : m_object(object), m_path(path), m_error(error)
{
}

QString JsonPlace::childPath(const QString& key) const
{
    // Path "a" with key "b" gives "a.b"; under an empty top path the result is just "b", without a
    // leading dot.
    if (key.isEmpty())
        return m_path;
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

QString JsonPlace::typeName(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

QString JsonPlace::valueText(const QJsonValue& v)
{
    if (v.isUndefined())
        return QStringLiteral("(none)");
    // A JSON document takes an array or object at its top, so a bare value is wrapped and the two
    // brackets are cut off again: 5 becomes "[5]" and then "5".
    QJsonArray wrap;
    wrap.append(v);
    QString text = QString::fromUtf8(QJsonDocument(wrap).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    // 77 characters plus the three dots keep a long value at exactly 80.
    if (text.size() > 80)
        text = text.left(77) + QStringLiteral("...");
    return text;
}

bool JsonPlace::failAt(const QString& path, const QJsonValue& value, const QString& reason)
{
    return failAtText(path, valueText(value), reason);
}

bool JsonPlace::failAtText(const QString& path, const QString& value, const QString& reason)
{
    // Only the first failure is stored. The three texts are filled in by one arg() call, so a "%1"
    // inside a path or value is not taken for a placeholder.
    if (m_error->isEmpty())
        *m_error = QStringLiteral("%1: %2 (value %3)").arg(path.isEmpty() ? QStringLiteral("(top)") : path, reason, value);
    return false;
}

bool JsonPlace::fail(const QString& key, const QJsonValue& value, const QString& reason)
{
    return failAt(childPath(key), value, reason);
}

bool JsonPlace::take(const QString& key, QJsonValue& value, bool required)
{
    // Noted before any early return, so a key that is absent or skipped still counts as known in
    // finish().
    m_known.insert(key);
    if (!ok())
        return false;
    // A key present with null is not absent: it passes here and then fails the type check of the
    // reader, even when optional.
    if (!m_object.contains(key)) {
        if (required)
            fail(key, QJsonValue(QJsonValue::Undefined), QStringLiteral("required field is missing"));
        return false;
    }
    value = m_object.value(key);
    return true;
}

bool JsonPlace::readBool(const QString& key, bool& value, bool required)
{
    QJsonValue v;
    if (!take(key, v, required))
        return false;
    if (!v.isBool())
        return fail(key, v, QStringLiteral("expected a boolean, got %1").arg(typeName(v)));
    value = v.toBool();
    return true;
}

bool JsonPlace::readInt64(const QString& key, qint64& value, qint64 min, qint64 max, bool required)
{
    QJsonValue v;
    if (!take(key, v, required))
        return false;
    if (!v.isDouble())
        return fail(key, v, QStringLiteral("expected an integer, got %1").arg(typeName(v)));
    const double d = v.toDouble();
    // The limit lies just below 2^53 (about 9.007e15), up to which a double holds integers
    // exactly, so the cast below loses nothing. 3.0 is accepted, 3.5 fails because its floor is 3.
    if (std::floor(d) != d || std::fabs(d) > 9.0e15)
        return fail(key, v, QStringLiteral("expected an integer"));
    const qint64 i = static_cast<qint64>(d);
    if (i < min || i > max)
        return fail(key, v, QStringLiteral("out of range %1..%2").arg(min).arg(max));
    value = i;
    return true;
}

bool JsonPlace::readInt(const QString& key, int& value, int min, int max, bool required)
{
    qint64 v = value;
    // The bounds are ints, so a value that passes them fits the narrowing cast below.
    if (!readInt64(key, v, min, max, required))
        return false;
    value = static_cast<int>(v);
    return true;
}

bool JsonPlace::readDouble(const QString& key, double& value, double min, double max, bool required)
{
    QJsonValue v;
    if (!take(key, v, required))
        return false;
    if (!v.isDouble())
        return fail(key, v, QStringLiteral("expected a number, got %1").arg(typeName(v)));
    const double d = v.toDouble();
    // Finiteness is tested separately because NaN compares false with both bounds and would slip
    // through.
    if (!std::isfinite(d) || d < min || d > max)
        return fail(key, v, QStringLiteral("out of range %1..%2").arg(min).arg(max));
    value = d;
    return true;
}

bool JsonPlace::readString(const QString& key, QString& value, bool allowEmpty, bool required)
{
    QJsonValue v;
    if (!take(key, v, required))
        return false;
    if (!v.isString())
        return fail(key, v, QStringLiteral("expected a string, got %1").arg(typeName(v)));
    if (!allowEmpty && v.toString().isEmpty())
        return fail(key, v, QStringLiteral("must not be empty"));
    value = v.toString();
    return true;
}

bool JsonPlace::readChoice(const QString& key, int& index, const QStringList& names, bool required)
{
    QJsonValue v;
    if (!take(key, v, required))
        return false;
    // A value that is not a string shares -1 with an unknown name, so both give the message
    // listing the choices. Matching is case-sensitive.
    const int i = v.isString() ? names.indexOf(v.toString()) : -1;
    if (i < 0)
        return fail(key, v, QStringLiteral("expected one of: %1").arg(names.join(QStringLiteral(", "))));
    index = i;
    return true;
}

bool JsonPlace::readObject(const QString& key, QJsonObject& value, bool required)
{
    QJsonValue v;
    if (!take(key, v, required))
        return false;
    if (!v.isObject())
        return fail(key, v, QStringLiteral("expected an object, got %1").arg(typeName(v)));
    value = v.toObject();
    return true;
}

bool JsonPlace::readArray(const QString& key, QJsonArray& value, bool required)
{
    QJsonValue v;
    if (!take(key, v, required))
        return false;
    if (!v.isArray())
        return fail(key, v, QStringLiteral("expected an array, got %1").arg(typeName(v)));
    value = v.toArray();
    return true;
}

bool JsonPlace::readPoint(const QString& key, double& x, double& y, bool required)
{
    QJsonValue v;
    if (!take(key, v, required))
        return false;
    const QJsonArray a = v.toArray();
    // Both coordinates are checked before either is written, so a bad y cannot leave a new x
    // behind.
    if (!v.isArray() || a.size() != 2 || !a.at(0).isDouble() || !a.at(1).isDouble()
        || !std::isfinite(a.at(0).toDouble()) || !std::isfinite(a.at(1).toDouble()))
        return fail(key, v, QStringLiteral("expected a point [x, y] of two numbers"));
    x = a.at(0).toDouble();
    y = a.at(1).toDouble();
    return true;
}

bool JsonPlace::finish()
{
    if (!ok())
        return false;
    // has() does not note a key, so one that was only tested with it is still reported here.
    for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it)
        if (!m_known.contains(it.key()))
            return fail(it.key(), it.value(), QStringLiteral("unknown field"));
    return true;
}

} // namespace Doc
