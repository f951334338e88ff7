#pragma once
// One command as a RecordingBoard received it: the CmdExecuteWin name
// ("executeSwitchMark") and its arguments (plain values or the record in a
// QVariant, e.g. args.at(0).value<Laser::PrintCountParams>()).

#include <QString>
#include <QVariantList>

namespace Laser {

class RecordedCommand
{
public:
    RecordedCommand() = default;
    RecordedCommand(const QString& name, const QVariantList& args) : m_name(name), m_args(args) {}

    QString name() const { return m_name; }
    QVariantList args() const { return m_args; }
    //! Argument i, or an invalid variant.
    QVariant arg(int i) const { return m_args.value(i); }

    bool operator==(const RecordedCommand& other) const { return m_name == other.m_name && m_args == other.m_args; }
    bool operator!=(const RecordedCommand& other) const { return !(*this == other); }

private:
    QString m_name;
    QVariantList m_args;
};

} // namespace Laser
