// The answers to the board's document requests: serial-number counting,
// the first request, and a count left when the queue runs empty. The same
// rules hold for every kind of supplier; the queue is filled by hand and
// feeding stays off, so no refill interferes.
#include "SupplyFixture.h"

#include "print/data/PrintActionDataSupplyer.h"
#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatBufferDataSupplyer.h"
#include "print/data/PrintFlatDataSupplyer.h"

#include "EventLoop.h"

#include <memory>
#include <vector>

namespace SupplyTest {
namespace {

enum class Kind { Flat, FlatBuffer, Action };

std::unique_ptr<Print::PrintDataSupplyer> makeSupplyer(Kind kind)
{
    switch (kind) {
    case Kind::Flat: return std::make_unique<Print::PrintFlatDataSupplyer>();
    case Kind::FlatBuffer: return std::make_unique<Print::PrintFlatBufferDataSupplyer>();
    case Kind::Action: return std::make_unique<Print::PrintActionDataSupplyer>();
    }
    return nullptr;
}

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Flat: return "flat";
    case Kind::FlatBuffer: return "flatBuffer";
    case Kind::Action: return "action";
    }
    return "";
}

struct Request {
    int serial;          //!< serial number the board quotes
    bool answer;         //!< send the head now
    QByteArray head;     //!< head afterwards ("" when empty)
    int count;           //!< pieces queued afterwards
    QByteArray refill;   //!< appended after this request, as a refill would (empty: none)
};

struct RequestCase {
    const char* name;
    QList<QByteArray> queued; //!< queue before the first request; stored serial number is 0
    bool firstRequest;        //!< markFirstRequest() before the first request
    std::vector<Request> requests;
};

const RequestCase kRequestCases[] = {
    // the number already stored removes nothing and answers whether a piece is queued
    {"sameSerialKeepsHead", {"A", "B"}, false, {{0, true, "A", 2, ""}}},
    {"sameSerialEmptyQueue", {}, false, {{0, false, "", 0, ""}}},
    // a new number removes the head (taken by the board) and answers whether another is queued
    {"newSerialRemovesHead", {"A", "B"}, false, {{1, true, "B", 1, ""}}},
    {"newSerialRemovesLastPiece", {"A"}, false, {{1, false, "", 0, ""}}},
    // after markFirstRequest a new number sends the head without removing or counting it
    {"firstRequestSendsHead", {"A", "B"}, true, {{5, true, "A", 2, ""}, {5, true, "A", 2, ""}, {6, true, "B", 1, ""}}},
    // three new numbers drain three pieces; the third finds nothing more without a refill
    {"threeRequestsDrainThree", {"A", "B", "C"}, false,
     {{1, true, "B", 2, ""}, {2, true, "C", 1, ""}, {3, false, "", 0, ""}}},
    // a change seen on an empty queue is not held against the next piece: the refill is sent
    {"countOnEmptyQueueDropped", {}, false, {{1, false, "", 0, "X"}, {1, true, "X", 1, ""}, {2, false, "", 0, ""}}},
    // the same after the board took the last piece twice over
    {"doubleChangeKeepsRefill", {"A"}, false, {{1, false, "", 0, ""}, {2, false, "", 0, "Y"}, {2, true, "Y", 1, ""}}},
};

class SupplyerRequestTest : public SupplyFixture,
                            public ::testing::WithParamInterface<std::tuple<Kind, RequestCase>> {};

TEST_P(SupplyerRequestTest, AnswersBySerialNumber)
{
    const Kind kind = std::get<0>(GetParam());
    const RequestCase& c = std::get<1>(GetParam());
    std::unique_ptr<Print::PrintDataSupplyer> supplyer = makeSupplyer(kind);
    supplyer->resetSupply();
    for (const QByteArray& piece : c.queued)
        supplyer->queue()->append(piece);
    if (c.firstRequest)
        supplyer->markFirstRequest();

    for (size_t i = 0; i < c.requests.size(); ++i) {
        const Request& r = c.requests[i];
        SCOPED_TRACE(testing::Message() << "request " << i << " serial " << r.serial);
        EXPECT_EQ(supplyer->requestDocument(Laser::DocumentSerialNumber(r.serial)), r.answer);
        EXPECT_EQ(supplyer->queue()->head(), r.head);
        EXPECT_EQ(supplyer->queue()->count(), r.count);
        EXPECT_EQ(supplyer->consumedCount(), 0);
        EXPECT_EQ(supplyer->serialNumber().index(), r.serial);
        if (!r.refill.isEmpty())
            supplyer->queue()->append(r.refill);
    }
    // Feeding is off: a refill asked for by the requests leaves the queue alone.
    ASSERT_TRUE(TestSupport::runDueCalls(10));
    EXPECT_EQ(supplyer->queue()->count(), c.requests.back().count + (c.requests.back().refill.isEmpty() ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SupplyerRequestTest,
    ::testing::Combine(::testing::Values(Kind::Flat, Kind::FlatBuffer, Kind::Action), ::testing::ValuesIn(kRequestCases)),
    [](const ::testing::TestParamInfo<std::tuple<Kind, RequestCase>>& p) {
        return std::string(kindName(std::get<0>(p.param))) + "_" + std::get<1>(p.param).name;
    });

// resetSupply starts a fresh run: number 0, nothing consumed, no first request.
TEST_F(SupplyFixture, ResetSupplyForgetsTheRun)
{
    for (Kind kind : {Kind::Flat, Kind::FlatBuffer, Kind::Action}) {
        SCOPED_TRACE(kindName(kind));
        std::unique_ptr<Print::PrintDataSupplyer> supplyer = makeSupplyer(kind);
        supplyer->queue()->append("A");
        supplyer->requestDocument(Laser::DocumentSerialNumber(4));
        supplyer->markFirstRequest();
        supplyer->resetSupply();
        EXPECT_EQ(supplyer->serialNumber().index(), 0);
        EXPECT_EQ(supplyer->consumedCount(), 0);
        EXPECT_FALSE(supplyer->isFirstRequestPending());
        EXPECT_EQ(supplyer->updateStep(), 1);
    }
}

} // namespace
} // namespace SupplyTest
