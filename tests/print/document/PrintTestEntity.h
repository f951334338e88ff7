#pragma once
// A small entity kind for print-side tests: fixed geometry in mm, a counter
// as variable data that can be made to fail at a chosen step, and switches
// for the virtual questions the print module asks.
#include "core/PathVariant.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Entity.h"
#include "doc/Layer.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace PrintTest {

//! Destructions of PrintTestEntity and PrintTestLayer objects, in order
//! ("entity <name>", "layer <name>"), when recording is on.
inline QStringList& destructionLog()
{
    static QStringList log;
    return log;
}

inline bool& recordDestructions()
{
    static bool on = false;
    return on;
}

class PrintTestEntity : public Doc::Entity {
public:
    explicit PrintTestEntity(const Core::PathVariant& path = Core::PathVariant()) : m_path(path) {}
    ~PrintTestEntity() override
    {
        if (recordDestructions())
            destructionLog().append(QStringLiteral("entity ") + name());
    }

    Doc::Entity* clone() const override { return new PrintTestEntity(*this); }
    int entityType() const override { return 9001; }

    //! Counter advanced by every update step; the update with step
    //! failAtStep fails (recorder bit 1) and leaves the counter.
    int counter() const { return m_counter; }
    void setFailAtStep(int step) { m_failAtStep = step; }
    void setVariable(bool on) { m_variable = on; }
    int prepareCount() const { return m_prepared; }

    void setOutlineExcluded(bool on) { m_outlineExcluded = on; }
    void setActionPrint(bool on) { m_action = on; }
    void setAuxiliaryPath(bool has, const Core::PathVariant& path = Core::PathVariant())
    {
        m_hasAuxiliary = has;
        m_auxiliary = path;
    }

    bool hasUpdateData() override { return m_variable; }
    bool updateData(Doc::DataUpdateRecorder* recorder, int step, bool* flag) override
    {
        if (step == m_failAtStep) {
            if (recorder)
                recorder->addStatus(Doc::DataUpdateRecorder::SerialEnd, QStringLiteral("end"));
            return false;
        }
        m_counter += step;
        if (flag)
            *flag = true;
        return true;
    }
    bool isOutlineExcluded() const override { return m_outlineExcluded; }
    bool needsActionPrint() const override { return m_action; }
    bool hasAuxiliaryPath() const override { return m_hasAuxiliary; }
    Core::PathVariant auxiliaryPathVariant() const override { return m_auxiliary; }
    void preparePrint() override { ++m_prepared; }

protected:
    PrintTestEntity(const PrintTestEntity& other) = default;
    Core::PathVariant localPathVariant() const override { return m_path; }

private:
    Core::PathVariant m_path;        // mm
    Core::PathVariant m_auxiliary;   // mm
    int m_counter = 0;
    int m_failAtStep = -1;
    int m_prepared = 0;
    bool m_variable = false;
    bool m_outlineExcluded = false;
    bool m_action = false;
    bool m_hasAuxiliary = true;
};

class PrintTestLayer : public Doc::Layer {
public:
    PrintTestLayer() = default;
    ~PrintTestLayer() override
    {
        if (recordDestructions())
            destructionLog().append(QStringLiteral("layer ") + name());
    }
    Doc::Layer* clone() const override { return new PrintTestLayer(*this); }

protected:
    PrintTestLayer(const PrintTestLayer& other) = default;
};

} // namespace PrintTest
