#pragma once
// A registry of listeners that are not owned: add ignores null and
// duplicates and appends, prepend inserts first, remove drops every
// occurrence. Registration order is notification order.
//
// A notification visits the list by index and reads its size again after
// every call, so a listener added meanwhile is visited in the same pass. A
// listener removed meanwhile is not visited any more, and the ones after it
// are not skipped: each pass in progress keeps its place in the list.
//
// Not thread-safe: one thread registers and notifies.
#include <QList>

#include <utility>

namespace Print {

template <typename Listener>
class ListenerList {
public:
    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    void add(Listener* listener)
    {
        if (listener && !m_listeners.contains(listener))
            m_listeners.append(listener);
    }

    void prepend(Listener* listener)
    {
        if (!listener || m_listeners.contains(listener))
            return;
        m_listeners.prepend(listener);
        for (Pass* pass = m_passes; pass; pass = pass->outer)
            ++pass->next;
    }

    void remove(Listener* listener)
    {
        for (int i = m_listeners.size() - 1; i >= 0; --i) {
            if (m_listeners.at(i) != listener)
                continue;
            m_listeners.removeAt(i);
            for (Pass* pass = m_passes; pass; pass = pass->outer) {
                if (i < pass->next)
                    --pass->next;
            }
        }
    }

    bool isEmpty() const { return m_listeners.isEmpty(); }
    int size() const { return m_listeners.size(); }
    bool contains(Listener* listener) const { return m_listeners.contains(listener); }
    QList<Listener*> toList() const { return m_listeners; }

    //! Calls call(listener) for every listener.
    template <typename Call>
    void notify(Call&& call)
    {
        Pass pass(this);
        while (pass.next < m_listeners.size())
            call(m_listeners.at(pass.next++));
    }

    //! Asks ask(listener) of each listener until one answers false; answers
    //! that listener, or null when every listener agreed (also when none is
    //! registered).
    template <typename Ask>
    Listener* firstRefusing(Ask&& ask)
    {
        Pass pass(this);
        while (pass.next < m_listeners.size()) {
            Listener* listener = m_listeners.at(pass.next++);
            if (!ask(listener))
                return listener;
        }
        return nullptr;
    }

private:
    // One notification in progress; passes nest when a listener notifies
    // the same list again.
    struct Pass {
        explicit Pass(ListenerList* list)
            : list(list)
            , outer(list->m_passes)
        {
            list->m_passes = this;
        }
        ~Pass() { list->m_passes = outer; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        ListenerList* list;
        Pass* outer;
        int next = 0; //!< index of the listener visited next
    };

    QList<Listener*> m_listeners;
    Pass* m_passes = nullptr;
};

} // namespace Print
