#pragma once

#include <QString>

namespace Doc {

// An entity kind: its type identifier, its file-format kind name and its
// display name (stored as the history record's type).
class EntityInfo
{
public:
    EntityInfo() = default;
    EntityInfo(int type, const QString& kindName, const QString& displayName)
        : m_type(type), m_kindName(kindName), m_displayName(displayName) {}

    int type() const { return m_type; }
    QString kindName() const { return m_kindName; }
    QString displayName() const { return m_displayName; }

private:
    int m_type = 0;
    QString m_kindName;
    QString m_displayName;
};

} // namespace Doc
