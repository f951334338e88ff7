// The parts that follow a run join the registries of the port they are
// given, with no print controller in the process, and leave them when they
// go: the history manager, the laser-ready control and the group watcher.
#include "DocBuilder.h"
#include "TestHome.h"

#include "app/Application.h"
#include "print/document/ObjectGroupPrintWatcher.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/LaserReadyControler.h"
#include "print/terminal/PrintRunPort.h"
#include "print/terminal/PrintTerminal.h"

#include <QSet>

namespace {

using namespace Print;

//! A port that only keeps who joined which registry.
class RecordingPort : public PrintRunPort {
public:
    PrintStatus::Status status = PrintStatus::Idle;
    // Registry name to the objects in it. Being a set, it holds an object that joins twice once,
    // and a single remove takes it out again.
    QMap<QString, QSet<const void*>> joined;

    PrintStatus::Status printStatus() const override { return status; }
    PrintDocument* printDocument() const override { return nullptr; }
    PrintDataManager* printDataManager() const override { return nullptr; }
    void addPrintStatusListener(PrintStatusListener* l) override { add("status", l); }
    void removePrintStatusListener(PrintStatusListener* l) override { remove("status", l); }
    void addPrintErrListener(PrintErrListener* l) override { add("err", l); }
    void removePrintErrListener(PrintErrListener* l) override { remove("err", l); }
    void addPreparePrintListener(PreparePrintListener* l) override { add("prepare", l); }
    void removePreparePrintListener(PreparePrintListener* l) override { remove("prepare", l); }
    void addPrintContentListener(PrintContentListener* l) override { add("content", l); }
    void removePrintContentListener(PrintContentListener* l) override { remove("content", l); }
    void addPrintNextCountListener(PrintNextCountListener* l) override { add("nextCount", l); }
    void removePrintNextCountListener(PrintNextCountListener* l) override { remove("nextCount", l); }
    void addPrintDocProcessListener(PrintDocumentProcessListener* l) override { add("docProcess", l); }
    void removePrintDocProcessListener(PrintDocumentProcessListener* l) override { remove("docProcess", l); }

    //! The registries the object at l is in, sorted.
    QStringList registriesOf(const void* l) const
    {
        QStringList names;
        for (auto it = joined.begin(); it != joined.end(); ++it) {
            // Compares bare addresses, so l has to point at the whole object, as the stored
            // pointers do. A pointer to a second base class could differ and would find nothing.
            if (it.value().contains(l))
                names << it.key();
        }
        names.sort();
        return names;
    }
    bool empty() const
    {
        // Looks into each set because remove() leaves the name in the map with an empty set: after
        // one join and one leave of "err", joined still has one key.
        for (const auto& set : joined) {
            if (!set.isEmpty())
                return false;
        }
        return true;
    }

private:
    // Kept as the whole object, whichever of its bases registered.
    template <class L>
    void add(const char* name, L* l) { joined[QLatin1String(name)].insert(dynamic_cast<const void*>(l)); }
    // The cast yields the address of the most derived object, so add and remove agree whichever
    // listener base they get. In a destructor the object counts as the class being destroyed, so a
    // part has to leave while its own destructor runs; from a base's destructor the address could
    // differ and the entry would stay.
    template <class L>
    void remove(const char* name, L* l) { joined[QLatin1String(name)].remove(dynamic_cast<const void*>(l)); }
};

// The port is a member of the fixture, so it exists before SetUp and until after TearDown, and
// outlives the parts a test creates on it.
class RunPartsPort : public TestSupport::TestHomeTest {
protected:
    void SetUp() override
    {
        TestHomeTest::SetUp();
        App::Application::init();
        // The premise of these tests: with no terminal, the registrations seen can only come from
        // the port handed over. A failure here skips the test body.
        ASSERT_EQ(PrintTerminal::instance(), nullptr);
    }
    void TearDown() override { App::Application::destruct(); }
    Doc::Document* activate()
    {
        TestSupport::DocBuilder builder;
        builder.addSquare(0, 0, 10);
        return App::Application::instance().addDocument(builder.take());
    }
    RecordingPort port;
};

TEST_F(RunPartsPort, HistoryManagerJoinsOnADocumentAndLeavesWhenDestroyed)
{
    HistoryRecordManager::init(&port);
    const void* manager = HistoryRecordManager::instance();
    EXPECT_TRUE(port.empty()) << "joins with a document";
    activate();
    // Compares the whole list, so one registry too many fails as well as a missing one.
    EXPECT_EQ(port.registriesOf(manager), (QStringList{"content", "docProcess", "nextCount", "prepare", "status"}));
    HistoryRecordManager::destruct();
    EXPECT_TRUE(port.empty()) << "a destroyed manager is in no registry of a port that outlives it";
}

TEST_F(RunPartsPort, LaserReadyControlFollowsStatusAndErrorsOfItsPort)
{
    LaserReadyControler::init(&port);
    // Checked straight after init: this part joins without waiting for a document.
    EXPECT_EQ(port.registriesOf(LaserReadyControler::instance()), (QStringList{"err", "status"}));
    LaserReadyControler::destruct();
    EXPECT_TRUE(port.empty());
}

TEST_F(RunPartsPort, GroupWatcherJoinsItsPortAndNoneWithoutOne)
{
    {
        // The inner block ends the watcher's life before the port is checked for leftovers.
        ObjectGroupPrintWatcher watcher(&port);
        EXPECT_EQ(port.registriesOf(&watcher), (QStringList{"err", "prepare", "status"}));
    }
    EXPECT_TRUE(port.empty());
    ObjectGroupPrintWatcher alone; // no controller installed: no registry, no crash
    // Nothing is checked afterwards; returning from the call is the pass condition.
    alone.updatePrintErrListener(PrintErr::SendDocumentErr, QString());
}

} // namespace
