#pragma once
// The first bad value met while reading a record from JSON: where it is
// (dotted key path), what it was (compact JSON text) and why it was refused.

#include <QString>

namespace Laser {

class JsonError
{
public:
    JsonError() = default;
    JsonError(const QString& key, const QString& value, const QString& reason);

    //! True when no error was recorded.
    bool isNull() const { return m_reason.isEmpty(); }

    QString key() const { return m_key; }       //!< dotted path, e.g. "laserDriver.fiber.minPwmFrequency"
    QString value() const { return m_value; }   //!< the offending value as compact JSON text
    QString reason() const { return m_reason; } //!< e.g. "out of range 1..10000"

    //! The same error seen from one level up: "outer.<key>".
    JsonError prefixed(const QString& outerKey) const;

    //! One line: key "<key>", value <value>: <reason>.
    QString text() const;

    bool operator==(const JsonError& other) const;
    bool operator!=(const JsonError& other) const { return !(*this == other); }

private:
    QString m_key;
    QString m_value;
    QString m_reason;
};

} // namespace Laser
