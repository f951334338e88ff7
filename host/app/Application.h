#pragma once

#include "app/AppExport.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QCoreApplication;

namespace Doc { class Document; }

namespace App {

class ActiveDocumentListener;
class AppStartFinishListener;
class CloseDocumentListener;
class NewDocumentListener;
class PluginStateChangeListener;

// The application object: its open documents, the active one, and the
// listeners of document and start-up events. Singleton with init/destruct.
// Main thread only.
class VXAPP_EXPORT Application
{
public:
    // Creates the instance (and a QCoreApplication when none exists);
    // a second call does nothing.
    static void init();
    static void destruct();
    // init() must have been called.
    static Application& instance();
    static bool isInitialised();

    // The active document, null when none.
    Doc::Document* activateDocument() const { return m_active; }
    QList<Doc::Document*> documents() const;
    // A new empty document (owned by the application), made active.
    Doc::Document* newDocument();
    // Opens a .vxdoc file, makes it active; null on failure (see lastError()).
    Doc::Document* openDocument(const QString& path);
    // Takes over a document built in memory, makes it active.
    Doc::Document* addDocument(std::unique_ptr<Doc::Document> document);
    // Null is allowed (no active document); false for a document not held.
    bool setActiveDocument(Doc::Document* document);
    // Tells the close listeners, then deletes the document; the next one
    // (if any) becomes active.
    bool closeDocument(Doc::Document* document);
    void closeAllDocuments();
    QString lastError() const { return m_lastError; }

    void doAppStartFinished();
    bool isAppStartFinished() const { return m_startFinished; }
    void notifyPluginStateChangeListener(int state);

    void addNewDocumentListener(NewDocumentListener* listener);
    void removeNewDocumentListener(NewDocumentListener* listener);
    void addActiveDocumentListener(ActiveDocumentListener* listener);
    void removeActiveDocumentListener(ActiveDocumentListener* listener);
    void addCloseDocumentListener(CloseDocumentListener* listener);
    void removeCloseDocumentListener(CloseDocumentListener* listener);
    void addStartFinishListener(AppStartFinishListener* listener);
    void removeStartFinishListener(AppStartFinishListener* listener);
    void addPluginStateChangeListener(PluginStateChangeListener* listener);
    void removePluginStateChangeListener(PluginStateChangeListener* listener);

private:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Doc::Document* takeDocument(std::unique_ptr<Doc::Document> document);
    void notifyActive();

    static Application* _p_instance;

    std::vector<std::unique_ptr<Doc::Document>> m_documents;
    Doc::Document* m_active = nullptr;
    QString m_lastError;
    bool m_startFinished = false;
    std::unique_ptr<QCoreApplication> m_ownApp; // only when none existed
    QList<NewDocumentListener*> m_newListeners;
    QList<ActiveDocumentListener*> m_activeListeners;
    QList<CloseDocumentListener*> m_closeListeners;
    QList<AppStartFinishListener*> m_startFinishListeners;
    QList<PluginStateChangeListener*> m_pluginListeners;
};

} // namespace App
