#pragma once
// An entity for supplier tests: a fixed path in mm, a counter as variable
// data that fails at a chosen step, and a host-side action whose calls and
// answer are shared by every copy (print documents mark copies).
#include "core/PathVariant.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Entity.h"
#include "doc/EntityData.h"
#include "doc/EntityPrintHandler.h"

#include <atomic>
#include <memory>

namespace SupplyTest {

//! Shared by an entity and all its copies; read from the test thread only
//! after the supplier's work is done, or through the atomics.
struct EntityProbe {
    std::atomic<int> actions{0};       //!< doAction calls
    std::atomic<bool> actionResult{true};
    std::atomic<int> updates{0};       //!< successful update steps of any copy
    int failAtUpdate = -1;             //!< this update (1-based, over all copies) fails
};

class SupplyTestEntity : public Doc::Entity {
public:
    explicit SupplyTestEntity(const Core::PathVariant& pathMm, std::shared_ptr<EntityProbe> probe)
        : m_path(pathMm), m_probe(std::move(probe))
    {
        setPrintHandler(std::make_unique<Handler>(this));
    }

    Doc::Entity* clone() const override { return new SupplyTestEntity(*this); }
    int entityType() const override { return 9101; }

    void setActionPrint(bool on) { m_action = on; }
    void setPrintSync(bool on)
    {
        Doc::EntityData data = *entityData();
        data.setPrintSync(on);
        setEntityData(data);
    }
    EntityProbe* probe() const { return m_probe.get(); }

    bool needsActionPrint() const override { return m_action; }
    bool hasUpdateData() override { return true; }
    bool updateData(Doc::DataUpdateRecorder* recorder, int, bool* flag) override
    {
        const int n = m_probe->updates.load() + 1;
        if (n == m_probe->failAtUpdate) {
            if (recorder)
                recorder->addStatus(Doc::DataUpdateRecorder::SerialEnd, QStringLiteral("end"));
            return false;
        }
        m_probe->updates = n;
        if (flag)
            *flag = true;
        return true;
    }

protected:
    SupplyTestEntity(const SupplyTestEntity& other)
        : Doc::Entity(other), m_path(other.m_path), m_probe(other.m_probe), m_action(other.m_action)
    {
        setPrintHandler(std::make_unique<Handler>(this));
    }
    Core::PathVariant localPathVariant() const override { return m_path; }

private:
    class Handler : public Doc::EntityPrintHandler {
    public:
        explicit Handler(SupplyTestEntity* owner) : Doc::EntityPrintHandler(owner), m_owner(owner) {}
        bool doAction() override
        {
            ++m_owner->m_probe->actions;
            return m_owner->m_probe->actionResult.load();
        }

    private:
        SupplyTestEntity* m_owner;
    };

    Core::PathVariant m_path; // mm
    std::shared_ptr<EntityProbe> m_probe;
    bool m_action = false;
};

} // namespace SupplyTest
