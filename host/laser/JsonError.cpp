/*
 * Builds, re-addresses and prints the error that readers pass upwards.
 */
#include "laser/JsonError.h"

namespace Laser {

JsonError::JsonError(const QString& key, const QString& value, const QString& reason)
    : m_key(key), m_value(value), m_reason(reason)
{
}

JsonError JsonError::prefixed(const QString& outerKey) const
{
    // Without this return a null error would gain a key and no longer equal JsonError().
    if (isNull())
        return *this;
    return JsonError(m_key.isEmpty() ? outerKey : outerKey + QLatin1Char('.') + m_key, m_value, m_reason);
}

QString JsonError::text() const
{
    if (isNull())
        return QString();
    // The three-argument arg substitutes in one pass, so a %1 inside a key or value stays literal.
    return QStringLiteral("key \"%1\", value %2: %3").arg(m_key, m_value, m_reason);
}

bool JsonError::operator==(const JsonError& other) const
{
    return m_key == other.m_key && m_value == other.m_value && m_reason == other.m_reason;
}

} // namespace Laser
