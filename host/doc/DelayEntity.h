#pragma once

#include "doc/DocExport.h"
#include "doc/Entity.h"

namespace Doc {

// A pause in the marking stream (through the print delay callback).
class VXDOC_EXPORT DelayEntity : public Entity
{
public:
    DelayEntity();
    ~DelayEntity() override;

    int delayMs() const { return m_delayMs; }
    void setDelayMs(int ms) { m_delayMs = ms; }

    Entity* clone() const override;
    int entityType() const override;
    bool isOutlineExcluded() const override; // has no region

protected:
    DelayEntity(const DelayEntity& other);
    Core::PathVariant localPathVariant() const override;

private:
    int m_delayMs = 0; // ms
};

} // namespace Doc
