#pragma once
#include "print/terminal/PreparePrintListener.h"
#include "print/terminal/PrintErrListener.h"
#include "print/terminal/PrintRunPort.h"
#include "print/terminal/PrintStatusListener.h"

#include <QList>
#include <QSharedPointer>

namespace Doc { class Document; class Entity; class ObjectGroupEntity; }

namespace Print {

//! Makes the members of object groups that print as their members printable:
//! before a run or preview each member is added to the active document as an
//! entity of its own, and taken out again when the run ends or fails.
//! Keeps no state but its port; main thread only.
class ObjectGroupPrintWatcher : public PrintStatusListener, public PrintErrListener, public PreparePrintListener {
public:
    //! Joins the registries of port (not owned, outlives the watcher); none with null.
    explicit ObjectGroupPrintWatcher(PrintRunPort* port = PrintRunPort::installed());
    ~ObjectGroupPrintWatcher() override;
    ObjectGroupPrintWatcher(const ObjectGroupPrintWatcher&) = delete;
    ObjectGroupPrintWatcher& operator=(const ObjectGroupPrintWatcher&) = delete;

    void updatePrintStatusListener(PrintStatus::Status status) override;
    void updatePrintErrListener(PrintErr::Err err, const QString& message) override;
    bool updatePreparePrintListener() override;

    void splitActiveObjectGroups();
    void restoreActiveObjectGroups();
    QList<int> toGroupEntityIDs(QList<int> ids) const;

    static void splitObjectGroups(Doc::Document* document);
    static void restoreObjectGroups(Doc::Document* document);
    //! The members that print for a split group, in group order; a split
    //! group nested inside prints through its own members, at any depth.
    static QList<QSharedPointer<Doc::Entity>> printedMembers(const Doc::ObjectGroupEntity& group);

private:
    PrintRunPort* m_port;
};

} // namespace Print
