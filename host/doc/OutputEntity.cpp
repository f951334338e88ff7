/*
 * Prints an entity that is nothing but a fixed-size record. Each entity installs a handler bound
 * to itself, and print() passes the record on as a single action unless the run is interrupted.
 * The local path stays empty.
 */
#include "doc/OutputEntity.h"

#include "doc/EntityPrintHandler.h"
#include "doc/EntityPrintInterface.h"
#include "doc/EntityType.h"

namespace Doc {

namespace {

class OutputPrintHandler : public EntityPrintHandler
{
public:
    explicit OutputPrintHandler(OutputEntity* entity) : EntityPrintHandler(entity), m_output(entity) {}
    void print(EntityPrintInterface* printer) override
    {
        if (printer && !printer->isPrintInterrupted() && m_output->record().size() == OutputEntity::RecordSize)
            printer->addSingleAction(m_output->record());
    }

private:
    // Not owned; the handler is installed in the very entity it points to.
    OutputEntity* m_output;
};

} // namespace

OutputEntity::OutputEntity() : m_record(RecordSize, '\0')
{
    setPrintHandler(std::make_unique<OutputPrintHandler>(this));
}

OutputEntity::OutputEntity(const OutputEntity& other) : Entity(other), m_record(other.m_record)
{
    // The handler holds a plain pointer to its entity, so a copy needs one that points to itself
    // and prints its own record.
    setPrintHandler(std::make_unique<OutputPrintHandler>(this));
}

OutputEntity::~OutputEntity() = default;

bool OutputEntity::setRecord(const QByteArray& record)
{
    if (record.size() != RecordSize)
        return false;
    m_record = record;
    return true;
}

Entity* OutputEntity::clone() const { return new OutputEntity(*this); }
int OutputEntity::entityType() const { return EntityType::Output; }
bool OutputEntity::isOutlineExcluded() const { return true; }
Core::PathVariant OutputEntity::localPathVariant() const { return Core::PathVariant(); }

} // namespace Doc
