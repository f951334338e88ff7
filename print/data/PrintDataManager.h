#pragma once
#include "laser/DocumentSerialNumber.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace Print {

class PrintDocument;
class PrintDataSupplyer;

//! Owns the current print data supplier, picks its kind for each new print
//! document and offers the print controller its few operations.
//! Main thread, except requestDocument(), which the board's notification
//! thread may call (the supplier serialises it with its own mutex).
class PrintDataManager {
public:
    PrintDataManager();
    virtual ~PrintDataManager();

    //! Answer of the current supplier; false without one.
    virtual bool isDocumentSplit() const;
    //! A generated piece holds a record outside the field (see FlatPieceBuilder).
    bool isBeyondField() const;

    //! Takes the document over: a new supplier generates its first piece.
    void setPrintDocument(PrintDocument* document);
    //! Head of the queue (not removed); empty without supplier.
    QByteArray currentData() const;
    bool requestDocument(const Laser::DocumentSerialNumber& serialNumber);
    Laser::DocumentSerialNumber documentSerialNumber() const;
    int updateStep() const;
    void restartSupply();
    QList<int> dynamicUpdate(const QList<int>& ids);
    QList<int> dynamicUpdateWithoutGenerate(const QList<int>& ids);
    bool isBeyondRegion(PrintDocument* document);
    PrintDocument* printDocument() const;
    void clearSupplyer();
    void beginFeeding();
    bool nextDocument();
    //! nextDocument() in two halves (PrintDataSupplyer::beginNextDocument):
    //! the next copy's first piece is generated until finishNextDocument().
    bool beginNextDocument();
    void finishNextDocument();

private:
    //! A new supplier for document (not taken over), the caller's; null without a document.
    PrintDataSupplyer* createSupplyer(PrintDocument* document);
    //! The shared part of both dynamic updates: queued data dropped here and
    //! on the board, generation ended, the copies replaced, the next request
    //! marked as the first.
    void replaceEntities(const QList<int>& ids);

    std::unique_ptr<PrintDataSupplyer> m_supplyer; //!< main thread
};

} // namespace Print
