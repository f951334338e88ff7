/*
 * Holds the port and name filter of a print run and carries it through a QVariant: toVariant wraps
 * a copy, fromVariant unwraps one, and both register the meta type first so that its id exists.
 */
#include "print/document/OuterMarkData.h"

namespace Print {

OuterMarkData::OuterMarkData()
{
    registerMetaType();
}

OuterMarkData::OuterMarkData(const OuterMarkData& other)
    : m_port(other.m_port), m_names(other.m_names)
{
}

OuterMarkData& OuterMarkData::operator=(const OuterMarkData& other)
{
    if (this != &other) {
        m_port = other.m_port;
        m_names = other.m_names;
    }
    return *this;
}

OuterMarkData::~OuterMarkData() = default;

int OuterMarkData::port() const
{
    return m_port;
}

void OuterMarkData::setPort(int port)
{
    m_port = port;
}

QStringList OuterMarkData::names()
{
    return m_names;
}

void OuterMarkData::setNames(const QStringList& names)
{
    m_names = names;
}

void OuterMarkData::reset()
{
    m_port = -1;
    m_names.clear();
}

bool OuterMarkData::operator==(const OuterMarkData& other) const
{
    return m_port == other.m_port && m_names == other.m_names;
}

bool OuterMarkData::operator!=(const OuterMarkData& other) const
{
    return !(*this == other);
}

int OuterMarkData::registerMetaType()
{
    // The function-local static runs the registration once; later calls just return the stored id.
    static const int id = qRegisterMetaType<Print::OuterMarkData>("Print::OuterMarkData");
    return id;
}

QVariant OuterMarkData::toVariant(const OuterMarkData& data)
{
    registerMetaType();
    return QVariant::fromValue(data);
}

OuterMarkData OuterMarkData::fromVariant(const QVariant& value, bool* ok)
{
    const int type = registerMetaType();
    // Returning here leaves *ok unwritten, so a caller has to set it to false beforehand to
    // recognise this case.
    if (!value.canConvert(type))
        return OuterMarkData();
    if (ok)
        *ok = true;
    if (value.userType() == type)
        return value.value<OuterMarkData>();
    // QVariant::convert changes the variant in place, so it works on a copy of the const argument.
    QVariant converted = value;
    if (!converted.convert(type))
        return OuterMarkData();
    return converted.value<OuterMarkData>();
}

} // namespace Print
