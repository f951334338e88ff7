#pragma once
#include "ApiCallbacks.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Doc { class Document; }
namespace Print { class MarkJournal; }

namespace Quorvel {

class ApiHistoryAnswers;
class PrintErrReader;
class PrintResultReader;

//! The state behind the exported vx_ functions: one object per process
//! (process()), moved from Fresh to Initialised by the first init() and to
//! Destroyed by destruct(), never back. Every operation other than the
//! callback setters refuses outside Initialised. Main thread only.
class MarkApi {
public:
    enum class State { Fresh, Initialised, TearingDown, Destroyed };

    //! The object the vx_ functions use.
    static MarkApi& process();

    MarkApi();
    ~MarkApi();
    MarkApi(const MarkApi&) = delete;
    MarkApi& operator=(const MarkApi&) = delete;

    State state() const { return m_state; }

    int init();
    void destruct();
    int openDocument(const QString& path);
    void readBoardId(QByteArray& id) const;
    void getEntities(QStringList& names) const;
    void getText(const QString& name, QString& text) const;
    bool setText(const QString& name, const QString& text);
    bool setTextAt(const QString& name, int index, const QString& text);
    int startMark();
    int startMarkEntity(const QString& name);
    int startTransformMarkDoc(const QList<double>& x, const QList<double>& y, const QList<double>& rotation);
    int startInfraredPreview();
    bool stopPrint();
    void setStatusCallback(vx_mark_status_func callback);
    void setFinishCallback(vx_mark_finish_func callback);

    //! Start result for a print error code: 0 none, 1 no code of its own, 2 to 17.
    static int startResultFor(int printErr);
    //! Start result of a start whose contents the history holds already.
    static constexpr int kDuplicateRefused = 18;

    PrintErrReader* errReader() const { return m_errReader.get(); }
    PrintResultReader* resultReader() const { return m_resultReader.get(); }
    ApiHistoryAnswers* historyAnswers() const { return m_history.get(); }
    //! The callbacks, for the C interface's hooks.
    ApiCallbacks& callbacks() { return m_callbacks; }

private:
    bool isUsable() const { return m_state == State::Initialised; }
    //! Board configuration in its four steps: 0 or the refused step's result 4 to 7.
    static int configureBoard();
    //! Sets the start delay of the active document to 10.
    static void setStartDelay();
    //! Clears the error reader, runs start, and waits briefly for the error
    //! the controller reports after a refusal.
    int startAndWait(bool (*start)());
    //! Stops a run still going before the stack goes.
    static void stopRunning();
    //! A progress journal for the active document before a run, as vxmark mark keeps one.
    void keepJournal();

    State m_state = State::Fresh;
    ApiCallbacks m_callbacks;
    std::unique_ptr<PrintErrReader> m_errReader;
    std::unique_ptr<PrintResultReader> m_resultReader;
    std::unique_ptr<ApiHistoryAnswers> m_history;
    std::unique_ptr<Print::MarkJournal> m_journal;
    Doc::Document* m_journalDocument = nullptr; //!< the document m_journal keeps
};

} // namespace Quorvel
