#pragma once
// vxmark as the history listener of the print module: a line for every
// history problem, a refusal of duplicates unless --allow-duplicates, a line
// for every duplicate skipped. Main thread only (the history manager calls
// it from the print controller's notifications and its own timers).
#include "print/history/HistoryRecordListener.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class QTextStream;

namespace VxMark {

class HistoryAnswers : public Print::HistoryRecordListener
{
public:
    //! Registers with the history manager; allowDuplicates answers true to duplicates.
    explicit HistoryAnswers(bool allowDuplicates);
    ~HistoryAnswers();
    HistoryAnswers(const HistoryAnswers&) = delete;
    HistoryAnswers& operator=(const HistoryAnswers&) = delete;

    //! Lets the deferred problem report of a refusal arrive (at most timeoutMs).
    void waitForPendingReport(int timeoutMs);
    //! A history line explained why the run was refused or ended.
    bool explainedRefusal() const { return m_explained; }
    //! The history line that explained it (without the "vxmark: history: " lead).
    QString explanation() const { return m_explanation; }

    //! Notes the history files of the active document's printing entities
    //! and their row counts, before the run.
    void noteFiles();
    //! One line per noted file: where this run's records went. On the
    //! server, one per history: the run's marks, and what it claimed or drew
    //! and did not mark.
    void reportFiles(QTextStream& out) const;

    //! The message of a problem code (1, 2, 3, 7, 8) for an entity and a file.
    static QString problemText(int code, const QString& entity, const QString& file);

    void updateHistoryRecordListener(int code, const QVariant& data) override;
    bool updateHistoryRecordDuplicateErr(int entityID, const QVariant& content) override;
    bool updateHistoryRecordSkipDuplicateErr(int entityID, const QVariant& content) override;
    bool updateHistoryRecordTrySkipDuplicate(int entityID, const QVariant& content) override;
    void updateHistoryRecrodSkipDuplicateFinished(int entityID) override;

private:
    QString entityName(int entityID) const;
    QString entityText(int entityID) const;
    QString fileName() const;
    //! "first marked on DATE at TIME", from the file's oldest row of the content.
    QString firstMarked(const QString& content) const;
    //! "goes to parts 1 and 2 of one mark" for a duplicate two parts share, else empty.
    QString sharedParts() const;
    void stopRun();
    void reportServer(QTextStream& out) const;

    bool m_allowDuplicates;
    bool m_explained = false;
    QString m_explanation;
    QHash<int, QString> m_skipping;
    QList<QPair<QString, qint64>> m_files; //!< history files of the run with their rows before it //!< entity -> the duplicate being skipped
};

} // namespace VxMark
