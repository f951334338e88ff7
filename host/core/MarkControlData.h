#pragma once

namespace Core {

// Per-entity marking switches. A value record.
class MarkControlData
{
public:
    static constexpr int NoOuterMarkPort = -1;

    // The entity is not marked.
    bool closeMark() const { return m_closeMark; }
    void setCloseMark(bool on) { m_closeMark = on; }

    // Outer-mark port the entity belongs to; -1 none.
    int outerMarkPort() const { return m_outerMarkPort; }
    void setOuterMarkPort(int port) { m_outerMarkPort = port; }

    // The entity only supplies data to others (not marked, no outline).
    bool isSourceData() const { return m_sourceData; }
    void setSourceData(bool on) { m_sourceData = on; }

    bool operator==(const MarkControlData& o) const
    {
        return m_closeMark == o.m_closeMark && m_outerMarkPort == o.m_outerMarkPort && m_sourceData == o.m_sourceData;
    }
    bool operator!=(const MarkControlData& o) const { return !(*this == o); }

private:
    bool m_closeMark = false;
    int m_outerMarkPort = NoOuterMarkPort;
    bool m_sourceData = false;
};

} // namespace Core
