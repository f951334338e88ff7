#pragma once

#include "doc/DocExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Doc {

class DataUpdateRecorder;
class Storage;

// A marking document: its storage and its file.
// Main thread only.
class VXDOC_EXPORT Document
{
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads a .vxdoc file. On failure answers null and sets `error` to one
    // message naming the file, the place in it and the value.
    static std::unique_ptr<Document> open(const QString& path, QString* error);

    Storage* storage() const { return m_storage.get(); } // never null
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }

    // Writes to filePath() through a temporary file renamed at the end;
    // clears the modified and updated flags on success.
    bool save(QString* error = nullptr);
    bool saveAs(const QString& path, QString* error = nullptr);

    // Digest of the file bytes last read or written (binds the progress journal).
    QByteArray fileDigest() const { return m_fileDigest; }
    void setFileDigest(const QByteArray& digest) { m_fileDigest = digest; }
    // The variable data was continued from the progress journal of a run
    // that ended without saving.
    bool isProgressRestored() const { return m_progressRestored; }
    void setProgressRestored(bool restored) { m_progressRestored = restored; }

    // Variable data advanced since the last save or load.
    bool isUpdated() const { return m_updated; }
    void setUpdated(bool updated) { m_updated = updated; }
    // The document keeps no edit history.
    bool isUndoAvailable() const { return false; }
    bool isRedoAvailable() const { return false; }

    // Advances the variable data of the listed entities (identifiers of the
    // storage; unknown ones skipped, repeated ones advanced once) by `step`
    // marks. Answers false when one failed (bits in the recorder); later
    // entities are still updated.
    bool doForNextUpdate(const QList<int>& ids, DataUpdateRecorder* recorder, int step, bool* flag);

private:
    std::unique_ptr<Storage> m_storage;
    QString m_filePath;
    QByteArray m_fileDigest;
    bool m_updated = false;
    bool m_progressRestored = false;
};

} // namespace Doc
