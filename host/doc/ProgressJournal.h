#pragma once

#include "doc/DocExport.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <memory>

namespace Doc {

class Document;
class Entity;

// The state of a document's variable data (serial numbers, lines of data
// files) after each mark, kept durable in a small file beside the document
// ("DOC.vxdoc.progress") so that a run killed before its save does not mark
// the same content again. The journal names the document file it belongs to
// by a digest of its bytes: the reader applies it only to that file, and
// every save of the document removes it (the file then holds the state).
//
// Two fixed-size slots are written in turn, each with a sequence number and
// a checksum: a write torn by a crash spoils one slot only, and the reader
// takes the valid slot with the higher sequence. record() returns after the
// slot is on the disk (fdatasync), so a power cut keeps every recorded mark.
// A record of the state already on the disk writes nothing.
// Main thread only; startRecordAhead() hands its write to a thread of the
// journal's own, which touches nothing but that write.
class VXDOC_EXPORT ProgressJournal
{
public:
    explicit ProgressJournal(Document* document); // not owned
    ~ProgressJournal();
    ProgressJournal(const ProgressJournal&) = delete;
    ProgressJournal& operator=(const ProgressJournal&) = delete;

    //! Writes the document's current variable data state; true once it is
    //! on the disk. A document without a file or without variable data
    //! needs no journal (true, nothing written).
    bool record(QString* error);
    //! Writes the state the document will have once the entities `advancing`
    //! have moved on `steps` marks, before they do: a mark the board has
    //! reported is in the journal before anything else happens to it.
    bool recordAhead(const QList<int>& advancing, int steps, QString* error);
    //! recordAhead() whose write and sync go on beside the caller: returns
    //! once the slot is made and handed over (false when it cannot be, a
    //! journal that cannot be started among it). waitWritten() answers
    //! whether it reached the disk; every other call waits for it first.
    bool startRecordAhead(const QList<int>& advancing, int steps, QString* error);
    //! Waits for a write of startRecordAhead(); false (with `error`) when it
    //! failed. True when none is pending.
    bool waitWritten(QString* error);

    static QString pathFor(const QString& documentPath);
    //! Applies the journal beside `document`'s file when it belongs to the
    //! bytes `fileData` the document was read from. Answers whether state
    //! was taken from it; `note` tells why a journal present was not used.
    static bool apply(Document& document, const QByteArray& fileData, QString* note);
    static void remove(const QString& documentPath);
    //! The digest that binds a journal to the bytes of a document file.
    static QByteArray digest(const QByteArray& fileData);
    //! digest() of bytes handed over part by part.
    class Digest
    {
    public:
        Digest();
        ~Digest();
        Digest(const Digest&) = delete;
        Digest& operator=(const Digest&) = delete;
        void add(const QByteArray& part);
        //! The digest of the parts added; call once.
        QByteArray result();

    private:
        void* m_context; //!< the crypto library's context; null when it has none
        QByteArray m_parts; //!< the parts, kept only without a context
    };

private:
    //! Replaces the journal by one for the file as it is now, holding the
    //! current state.
    bool open(QString* error);
    void close();
    //! A slot of the current state (empty when the data changed its form).
    QByteArray stateSlot(quint64 sequence, const QList<int>& advancing = {}, int steps = 0) const;
    bool writeSlot(QString* error, const QList<int>& advancing, int steps);
    //! The next slot to write (empty with `error` when the data changed its
    //! form); `*same` tells whether it holds the state already on the disk.
    QByteArray nextSlot(QString* error, const QList<int>& advancing, int steps, bool* same);
    //! Opens the journal when there is none for the file as it is now.
    bool ensureOpen(QString* error);
    class Writer;

    Document* m_document;
    int m_fd = -1;
    QString m_path;                          //!< journal file of m_fd
    QByteArray m_digest;                     //!< document digest written in its header
    QVector<QSharedPointer<Entity>> m_tracked; //!< entities with variable data, in file order
    int m_valueCount = 0;
    quint64 m_sequence = 0;
    QByteArray m_onDisk;                     //!< values of the last state written (slot body)
    std::unique_ptr<Writer> m_writer;        //!< the thread of startRecordAhead(), made on first use
};

} // namespace Doc
