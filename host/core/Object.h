/*
 * Carries the plain state shared by document objects and gives derived classes a virtual
 * destructor, so they can be deleted through an Object pointer.
 */
#pragma once

#include "core/CoreExport.h"

#include <QString>

namespace Core {

// Base of the document's objects (entities, layers): identifier, name,
// selection and drawing order.
class VXCORE_EXPORT Object
{
public:
    static constexpr int INVALID_ID = -1;

    Object() = default;
    // A copy takes over the identifier too; where identifiers must be unique, the copy needs a new
    // one.
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object();

    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }
    // Compares with -1 alone, so other negative identifiers count as valid.
    bool hasValidID() const { return m_id != INVALID_ID; }

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

    int drawOrder() const { return m_drawOrder; }
    void setDrawOrder(int order) { m_drawOrder = order; }

private:
    int m_id = INVALID_ID;
    QString m_name;
    bool m_selected = false;
    int m_drawOrder = 0;
};

} // namespace Core
