#pragma once
#include "print/PrintExport.h"

#include <QMetaType>
#include <QStringList>
#include <QVariant>

namespace Print {

//! Restricts a print run to part of a document: the entities bound to one
//! outer-mark port, or the entities with given names. Travels in the run
//! value "PrintParams/outerMark" as a QVariant of the registered meta type
//! "Print::OuterMarkData". A default or reset value filters nothing.
class VXPRINT_EXPORT OuterMarkData {
public:
    OuterMarkData();
    OuterMarkData(const OuterMarkData& other);
    OuterMarkData& operator=(const OuterMarkData& other);
    ~OuterMarkData();

    //! Outer-mark port matched against Core::MarkControlData::outerMarkPort();
    //! -1 means no port filter.
    int port() const;
    void setPort(int port);
    //! Entity names (exact, case-sensitive); empty means no name filter.
    QStringList names();
    void setNames(const QStringList& names);

    //! Port -1, no names.
    void reset();

    bool operator==(const OuterMarkData& other) const;
    bool operator!=(const OuterMarkData& other) const;

    //! A variant of the registered type holding a copy.
    static QVariant toVariant(const OuterMarkData& data);
    //! The value held by `value`; a default value when the variant does not
    //! convert (then `*ok` is left alone) or its conversion fails. `*ok` is
    //! set to true whenever the variant converts.
    static OuterMarkData fromVariant(const QVariant& value, bool* ok);

    //! Registers the meta type (done on first use; safe to call again).
    static int registerMetaType();

private:
    int m_port = -1;
    QStringList m_names;
};

} // namespace Print

Q_DECLARE_METATYPE(Print::OuterMarkData)
