/*
 * Adds a pause to the print stream through a handler that reads the entity's delay at print time,
 * so a later setDelayMs() still takes effect. The entity itself has an empty path.
 */
#include "doc/DelayEntity.h"

#include "doc/EntityPrintHandler.h"
#include "doc/EntityPrintInterface.h"
#include "doc/EntityType.h"

namespace Doc {

namespace {

class DelayPrintHandler : public EntityPrintHandler
{
public:
    explicit DelayPrintHandler(DelayEntity* entity) : EntityPrintHandler(entity), m_delay(entity) {}
    void print(EntityPrintInterface* printer) override
    {
        if (printer && !printer->isPrintInterrupted() && m_delay->delayMs() > 0)
            printer->addDelay(m_delay->delayMs());
    }

private:
    DelayEntity* m_delay;
};

} // namespace

DelayEntity::DelayEntity() { setPrintHandler(std::make_unique<DelayPrintHandler>(this)); }

DelayEntity::DelayEntity(const DelayEntity& other) : Entity(other), m_delayMs(other.m_delayMs)
{
    // The handler points back to its entity, so a copy needs its own; otherwise it would print the
    // delay of the original.
    setPrintHandler(std::make_unique<DelayPrintHandler>(this));
}

DelayEntity::~DelayEntity() = default;
Entity* DelayEntity::clone() const { return new DelayEntity(*this); }
int DelayEntity::entityType() const { return EntityType::Delay; }
bool DelayEntity::isOutlineExcluded() const { return true; }
Core::PathVariant DelayEntity::localPathVariant() const { return Core::PathVariant(); }

} // namespace Doc
