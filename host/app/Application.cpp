/*
 * Holds the open documents and tells registered listeners when one is added, activated or closed,
 * when start-up finishes and when the plug-in state changes. New, opened and handed-over documents
 * go through takeDocument(), which stores them, tells the new-document listeners and then makes
 * them active. The document list owns the documents, while m_active and the pointers handed out
 * only borrow them. init() has to come before instance(), and destruct() ends the lifetime of all
 * documents still held.
 */
#include "app/Application.h"

#include "app/ActiveDocumentListener.h"
#include "app/AppStartFinishListener.h"
#include "app/CloseDocumentListener.h"
#include "app/NewDocumentListener.h"
#include "app/PluginStateChangeListener.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace App {

Application* Application::_p_instance = nullptr;

namespace {

// Null and repeated registrations are ignored, so a listener is called once per event and one
// remove call is enough.
template <typename T>
void addOnce(QList<T*>& list, T* listener)
{
    if (listener && !list.contains(listener))
        list.append(listener);
}

// argc/argv of the application created here must outlive it.
int g_argc = 1;
// A writable array rather than a string literal, because argv entries are plain char pointers.
char g_arg0[] = "vxapp";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

void Application::init()
{
    if (!_p_instance)
        _p_instance = new Application();
}

void Application::destruct()
{
    // Deleting null does nothing, so a second destruct() is harmless, and init() can build a fresh
    // instance afterwards.
    delete _p_instance;
    _p_instance = nullptr;
}

Application& Application::instance()
{
    Q_ASSERT(_p_instance);
    return *_p_instance;
}

bool Application::isInitialised() { return _p_instance != nullptr; }

Application::Application()
{
    if (!QCoreApplication::instance())
        m_ownApp = std::make_unique<QCoreApplication>(g_argc, g_argv);
}

Application::~Application()
{
    // Documents go before the QCoreApplication created here, so their destructors still run with
    // an application object present. Close listeners are not told on this path; call
    // closeAllDocuments() first if they must be.
    m_active = nullptr;
    m_documents.clear();
    m_ownApp.reset();
}

QList<Doc::Document*> Application::documents() const
{
    QList<Doc::Document*> list;
    for (const auto& d : m_documents)
        list << d.get();
    return list;
}

Doc::Document* Application::takeDocument(std::unique_ptr<Doc::Document> document)
{
    Doc::Document* doc = document.get();
    m_documents.push_back(std::move(document));
    // The loop runs over a copy of the list, so a listener may add or remove registrations from
    // its callback. m_active changes only afterwards: during these calls activateDocument() still
    // returns the previous document.
    for (NewDocumentListener* l : QList<NewDocumentListener*>(m_newListeners))
        l->updateNewDocumentListener(doc);
    m_active = doc;
    notifyActive();
    return doc;
}

Doc::Document* Application::newDocument()
{
    return takeDocument(std::make_unique<Doc::Document>());
}

Doc::Document* Application::openDocument(const QString& path)
{
    // Cleared first so that the text of an earlier failure is not taken for this call's. A failed
    // read leaves the document list and the active document as they were.
    m_lastError.clear();
    std::unique_ptr<Doc::Document> doc = Doc::DocumentReader::read(path, &m_lastError);
    if (!doc)
        return nullptr;
    return takeDocument(std::move(doc));
}

Doc::Document* Application::addDocument(std::unique_ptr<Doc::Document> document)
{
    if (!document)
        return nullptr;
    return takeDocument(std::move(document));
}

bool Application::setActiveDocument(Doc::Document* document)
{
    if (document && !documents().contains(document))
        return false;
    // Activating the document that is already active succeeds without telling the listeners again.
    if (m_active == document)
        return true;
    m_active = document;
    notifyActive();
    return true;
}

void Application::notifyActive()
{
    for (ActiveDocumentListener* l : QList<ActiveDocumentListener*>(m_activeListeners))
        l->updateActiveDocumentListener(m_active);
}

bool Application::closeDocument(Doc::Document* document)
{
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [document](const std::unique_ptr<Doc::Document>& d) { return d.get() == document; });
    if (!document || it == m_documents.end())
        return false;
    // Close listeners run while the document is still alive and listed, so they can read it and
    // drop their pointers to it.
    for (CloseDocumentListener* l : QList<CloseDocumentListener*>(m_closeListeners))
        l->updateCloseDocumentListener(document);
    // Ownership moves to a local, so the document leaves the list now but is deleted only on
    // return, after the active-document listeners have let go of it.
    std::unique_ptr<Doc::Document> closing = std::move(*it);
    m_documents.erase(it);
    if (m_active == document) {
        // The most recently added remaining document takes over: with A, B and C open and C
        // active, closing C activates B. Closing A instead leaves C active and sends no notice.
        m_active = m_documents.empty() ? nullptr : m_documents.back().get();
        notifyActive();
    }
    return true;
}

void Application::closeAllDocuments()
{
    // Going through closeDocument() tells the listeners about each document, the last added first.
    while (!m_documents.empty())
        closeDocument(m_documents.back().get());
}

void Application::doAppStartFinished()
{
    // Set before the loop so that isAppStartFinished() is already true inside the callbacks. A
    // listener added later is not called for a start that has already been announced.
    m_startFinished = true;
    for (AppStartFinishListener* l : QList<AppStartFinishListener*>(m_startFinishListeners))
        l->updateAppStartFinishListener();
}

void Application::notifyPluginStateChangeListener(int state)
{
    for (PluginStateChangeListener* l : QList<PluginStateChangeListener*>(m_pluginListeners))
        l->updatePluginStateChangeListener(state);
}

void Application::addNewDocumentListener(NewDocumentListener* l) { addOnce(m_newListeners, l); }
void Application::removeNewDocumentListener(NewDocumentListener* l) { m_newListeners.removeAll(l); }
void Application::addActiveDocumentListener(ActiveDocumentListener* l) { addOnce(m_activeListeners, l); }
void Application::removeActiveDocumentListener(ActiveDocumentListener* l) { m_activeListeners.removeAll(l); }
void Application::addCloseDocumentListener(CloseDocumentListener* l) { addOnce(m_closeListeners, l); }
void Application::removeCloseDocumentListener(CloseDocumentListener* l) { m_closeListeners.removeAll(l); }
void Application::addStartFinishListener(AppStartFinishListener* l) { addOnce(m_startFinishListeners, l); }
void Application::removeStartFinishListener(AppStartFinishListener* l) { m_startFinishListeners.removeAll(l); }
void Application::addPluginStateChangeListener(PluginStateChangeListener* l) { addOnce(m_pluginListeners, l); }
void Application::removePluginStateChangeListener(PluginStateChangeListener* l) { m_pluginListeners.removeAll(l); }

} // namespace App
