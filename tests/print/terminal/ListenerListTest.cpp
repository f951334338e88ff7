// The listener list of the controller's registries: order, duplicates, and
// changes of the list while it notifies.
#include "print/terminal/ListenerList.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Print::ListenerList;

struct Listener {
    QString name;
    std::function<bool(ListenerList<Listener>&)> onCall; //!< what it does when called; its answer
};

//! Every visit, in order, nested notifications included.
QString g_visits;

//! The names visited during one notification (with the notifications nested
//! in it), each listener acting as it is told.
QString visit(ListenerList<Listener>& list)
{
    // g_visits is never cleared, so the start is remembered and only what this call appended is
    // returned. A nested visit() appends to the same string, which is how its names end up inside
    // the outer result.
    const int from = g_visits.size();
    list.notify([&](Listener* l) {
        g_visits += l->name;
        if (l->onCall)
            l->onCall(list);
    });
    return g_visits.mid(from);
}

struct ChangeRow {
    const char* name;
    //! Arranges listeners a, b, c, d (registered in that order) and their actions.
    std::function<void(Listener& a, Listener& b, Listener& c, Listener& d)> arrange;
    // Names expected while the actions run; secondPass is what a further pass without actions
    // finds, so it shows the membership and order the first one left behind.
    const char* firstPass;
    const char* secondPass;
};
void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class ListenerListChange : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(ListenerListChange, VisitsWhatIsRegisteredAtEachStep)
{
    Listener a{"a", {}}, b{"b", {}}, c{"c", {}}, d{"d", {}};
    ListenerList<Listener> list;
    GetParam().arrange(a, b, c, d);
    // d is left out, so that a row can add it while the list notifies; unless one does, it appears
    // in neither pass.
    for (Listener* l : {&a, &b, &c})
        list.add(l);
    EXPECT_EQ(visit(list), QString(GetParam().firstPass));
    a.onCall = b.onCall = c.onCall = d.onCall = nullptr;
    EXPECT_EQ(visit(list), QString(GetParam().secondPass));
}

INSTANTIATE_TEST_SUITE_P(
    Notify, ListenerListChange,
    ::testing::Values(
        ChangeRow{"noChange", [](Listener&, Listener&, Listener&, Listener&) {}, "abc", "abc"},
        ChangeRow{"addedMeanwhileIsVisited",
                  [](Listener& a, Listener&, Listener&, Listener& d) {
                      a.onCall = [&d](ListenerList<Listener>& l) { l.add(&d); return true; };
                  },
                  "abcd", "abcd"},
        ChangeRow{"removingItselfSkipsNoOther",
                  [](Listener&, Listener& b, Listener&, Listener&) {
                      // Removing b moves c from place 2 to place 1, counted from 0. A pass that
                      // simply stepped on to place 2 would miss c.
                      b.onCall = [&b](ListenerList<Listener>& l) { l.remove(&b); return true; };
                  },
                  "abc", "ac"},
        ChangeRow{"removedLaterIsNotVisited",
                  [](Listener& a, Listener&, Listener& c, Listener&) {
                      a.onCall = [&c](ListenerList<Listener>& l) { l.remove(&c); return true; };
                  },
                  "ab", "ab"},
        ChangeRow{"removingAnEarlierSkipsNoOther",
                  [](Listener& a, Listener& b, Listener&, Listener&) {
                      b.onCall = [&a](ListenerList<Listener>& l) { l.remove(&a); return true; };
                  },
                  "abc", "bc"},
        ChangeRow{"prependedMeanwhileWaitsForTheNextPassAndRepeatsNone",
                  [](Listener&, Listener& b, Listener&, Listener& d) {
                      // Putting d in front pushes b from place 1 to 2, where stepping on would
                      // visit b again. The pass is already beyond the place d takes, so d turns up
                      // only in the next one, as its first.
                      b.onCall = [&d](ListenerList<Listener>& l) { l.prepend(&d); return true; };
                  },
                  "abc", "dabc"},
        ChangeRow{"nestedNotificationKeepsBothPlaces",
                  [](Listener& a, Listener& b, Listener&, Listener&) {
                      a.onCall = [&a, &b](ListenerList<Listener>& l) {
                          a.onCall = nullptr;
                          b.onCall = [&b](ListenerList<Listener>& list) { list.remove(&b); return true; };
                          // The nested pass runs over the full list while the outer one stands at
                          // a: it visits a, b and c, and b removes itself. The outer pass then
                          // goes on with c, which gives a + abc + c.
                          visit(l);
                          return true;
                      };
                  },
                  "aabcc", "ac"}),
    [](const ::testing::TestParamInfo<ChangeRow>& row) { return std::string(row.param.name); });

TEST(ListenerList, AddIgnoresNullAndDuplicatesPrependPutsFirstRemoveDropsEveryOccurrence)
{
    Listener a{"a", {}}, b{"b", {}}, c{"c", {}};
    ListenerList<Listener> list;
    list.add(nullptr);
    list.add(&a);
    list.add(&b);
    list.add(&a);
    list.prepend(&c);
    // b is already listed, so prepending it neither repeats nor moves it: the order stays c, a, b.
    list.prepend(&b);
    list.prepend(nullptr);
    EXPECT_EQ(visit(list), QString("cab"));
    list.remove(&a);
    list.remove(&a);
    EXPECT_EQ(visit(list), QString("cb"));
}

TEST(ListenerList, AVetoStopsAtTheFirstRefusalAndAnEmptyListAgrees)
{
    Listener a{"a", {}}, b{"b", {}}, c{"c", {}};
    ListenerList<Listener> list;
    QString asked;
    auto ask = [&](Listener* l) {
        asked += l->name;
        return l != &b;
    };
    // With nobody to ask, null means that no listener refused.
    EXPECT_EQ(list.firstRefusing(ask), nullptr);
    for (Listener* l : {&a, &b, &c})
        list.add(l);
    // b's false ends the search, so c is not asked.
    EXPECT_EQ(list.firstRefusing(ask), &b);
    EXPECT_EQ(asked, QString("ab"));
}

} // namespace
