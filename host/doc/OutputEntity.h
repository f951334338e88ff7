#pragma once

#include "doc/DocExport.h"
#include "doc/Entity.h"

#include <QByteArray>

namespace Doc {

// A ready-made 7-byte board record handed unchanged to the print stream
// (for example an output-port switch understood by the board).
class VXDOC_EXPORT OutputEntity : public Entity
{
public:
    static constexpr int RecordSize = 7; // bytes

    OutputEntity();
    ~OutputEntity() override;

    QByteArray record() const { return m_record; }
    // False (nothing changed) unless exactly RecordSize bytes.
    bool setRecord(const QByteArray& record);

    Entity* clone() const override;
    int entityType() const override;
    bool isOutlineExcluded() const override; // has no region

protected:
    OutputEntity(const OutputEntity& other);
    Core::PathVariant localPathVariant() const override;

private:
    QByteArray m_record;
};

} // namespace Doc
