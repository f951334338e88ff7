// The fill cache gives exactly what the fill generator gives, for exactly the
// same input only, and never keeps a fill that failed or was cut short.
#include "print/data/FillResultCache.h"

#include "core/fill/FillHandleInterface.h"
#include "core/fill/FillPathGenerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

struct Call {
    int kind;
    double x;
    double y;
    bool operator==(const Call& o) const
    {
        return kind == o.kind && std::memcmp(&x, &o.x, sizeof x) == 0 && std::memcmp(&y, &o.y, sizeof y) == 0;
    }
};

// Records every call; stops the fill after `stopAfter` paths (-1: never).
class Recording : public Fill::FillHandleInterface {
public:
    explicit Recording(int stopAfter = -1) : m_stopAfter(stopAfter) {}
    bool isFillInterrupted() override { return m_stopAfter >= 0 && paths >= m_stopAfter; }
    void fillMoveTo(double x, double y) override { calls.push_back({0, x, y}); }
    void fillLineTo(double x, double y) override { calls.push_back({1, x, y}); }
    void fillPathEnd() override
    {
        calls.push_back({2, 0, 0});
        ++paths;
    }
    std::vector<Call> calls;
    int paths = 0;

private:
    int m_stopAfter;
};

std::vector<Call> direct(const Core::PolygonList& polygons, const Fill::FillData& data)
{
    Recording out;
    Fill::FillPathGenerator generator(&out);
    generator.setData(data);
    generator.fill(polygons);
    return out.calls;
}

// A DataMatrix-like grid of dark modules (dots), with holes and corners.
Core::PolygonList moduleGrid()
{
    Core::PolygonList polygons;
    const int dark[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {4, 0}, {3, 3}, {4, 4}};
    for (const auto& m : dark) {
        const double x = m[0] * 20.0, y = m[1] * 20.0;
        polygons << QPolygonF({QPointF(x, y), QPointF(x + 20, y), QPointF(x + 20, y + 20), QPointF(x, y + 20)});
    }
    return polygons;
}

Fill::FillData fillOf(int loopType, double spacing, double angle = 0.0, double edgeOffset = 0.0)
{
    Fill::FillData data;
    data.setEnable(true);
    data.setLoopType(loopType);
    data.setSpacing(spacing);
    data.setRotateAngle(angle);
    data.setEdgeOffset(edgeOffset);
    return data;
}

struct Row {
    const char* name;
    Fill::FillData data;
};

class FillResultCacheRows : public ::testing::TestWithParam<Row> {};

// Made afresh, then taken from the cache, then prepared and taken: always
// the generator's own calls.
TEST_P(FillResultCacheRows, GivesWhatTheGeneratorGives)
{
    const Core::PolygonList polygons = moduleGrid();
    const std::vector<Call> expected = direct(polygons, GetParam().data);
    ASSERT_FALSE(expected.empty());

    Print::FillResultCache cache;
    for (int round = 0; round < 2; ++round) {
        Recording out;
        EXPECT_TRUE(cache.fill(polygons, GetParam().data, &out));
        EXPECT_EQ(out.calls, expected) << "round " << round;
    }
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(cache.hits(), 1u);

    Print::FillResultCache prepared;
    std::atomic<bool> cancelled{false};
    prepared.prepare(polygons, GetParam().data, cancelled);
    Recording out;
    prepared.fill(polygons, GetParam().data, &out);
    EXPECT_EQ(out.calls, expected);
    EXPECT_EQ(prepared.hits(), 1u);
    EXPECT_EQ(prepared.misses(), 0u);
}

INSTANTIATE_TEST_SUITE_P(, FillResultCacheRows,
                         ::testing::Values(Row{"rings", fillOf(Fill::FillData::ContourRings, 4.0)},
                                           Row{"ringsInset", fillOf(Fill::FillData::ContourRings, 3.0, 0, 2.0)},
                                           Row{"hatch", fillOf(Fill::FillData::OneDirection, 2.5, 30.0)},
                                           Row{"alternating", fillOf(Fill::FillData::Alternating, 2.5, 90.0)},
                                           Row{"islands", fillOf(Fill::FillData::SeparateIslands, 2.0, 0, 1.0)}),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// Input that differs in one bit of one coordinate, or in one fill field, is
// other input: it is filled afresh and gives its own paths.
TEST(FillResultCacheTest, OnlyExactInputMatches)
{
    const Fill::FillData data = fillOf(Fill::FillData::OneDirection, 2.5);
    Core::PolygonList polygons = moduleGrid();
    Print::FillResultCache cache;
    Recording first;
    cache.fill(polygons, data, &first);

    polygons[3][2].setX(std::nextafter(polygons[3][2].x(), 1e9));
    Recording moved;
    cache.fill(polygons, data, &moved);
    EXPECT_EQ(moved.calls, direct(polygons, data));

    Fill::FillData other = data;
    other.setRepeatCount(2); // no effect on one fill's paths, still other input
    Recording repeated;
    cache.fill(polygons, other, &repeated);
    EXPECT_EQ(cache.misses(), 3u);
    EXPECT_EQ(cache.hits(), 0u);
}

// A fill cut short gives the paths up to the cut and is not kept; a failed
// fill is not kept either and fails again, as it would without the cache.
TEST(FillResultCacheTest, KeepsNoInterruptedOrFailedFill)
{
    const Core::PolygonList polygons = moduleGrid();
    const Fill::FillData data = fillOf(Fill::FillData::ContourRings, 4.0);
    const std::vector<Call> whole = direct(polygons, data);
    Print::FillResultCache cache;

    Recording cut(2);
    cache.fill(polygons, data, &cut);
    EXPECT_EQ(cut.paths, 2);
    ASSERT_LT(cut.calls.size(), whole.size());
    EXPECT_TRUE(std::equal(cut.calls.begin(), cut.calls.end(), whole.begin()));
    EXPECT_EQ(cache.keptCount(), 0);

    Recording again;
    cache.fill(polygons, data, &again);
    EXPECT_EQ(again.calls, whole);
    EXPECT_EQ(cache.misses(), 2u);

    const Fill::FillData broken = fillOf(Fill::FillData::OneDirection, 0.0);
    Recording failed;
    EXPECT_FALSE(cache.fill(polygons, broken, &failed));
    EXPECT_FALSE(cache.fill(polygons, broken, &failed));
    EXPECT_EQ(cache.keptCount(), 1);

    std::atomic<bool> cancelled{true};
    Print::FillResultCache prepared;
    prepared.prepare(polygons, data, cancelled);
    EXPECT_EQ(prepared.keptCount(), 0);
}

// A fill asked for while another thread prepares it waits for that result
// (or makes it itself if it comes first); the paths are the same either way.
TEST(FillResultCacheTest, FillWhilePreparedOnAnotherThread)
{
    const Core::PolygonList polygons = moduleGrid();
    const Fill::FillData data = fillOf(Fill::FillData::ContourRings, 1.0);
    const std::vector<Call> expected = direct(polygons, data);
    for (int round = 0; round < 20; ++round) {
        Print::FillResultCache cache;
        std::atomic<bool> cancelled{false};
        std::thread worker([&] { cache.prepare(polygons, data, cancelled); });
        Recording out;
        cache.fill(polygons, data, &out);
        worker.join();
        EXPECT_EQ(out.calls, expected) << "round " << round;
        EXPECT_EQ(cache.hits() + cache.misses(), 1u);
    }
}

// The oldest results go once the step limit is passed; the newest stay.
TEST(FillResultCacheTest, ForgetsOldestBeyondItsLimit)
{
    const Core::PolygonList polygons = moduleGrid();
    const qsizetype steps = qsizetype(direct(polygons, fillOf(Fill::FillData::OneDirection, 2.5)).size());
    // Room for four results. The auto-rotation step does not change one
    // fill's paths, so each input has the same number of steps.
    Print::FillResultCache cache(steps * 4 + 1);
    auto variant = [](int i) {
        Fill::FillData data = fillOf(Fill::FillData::OneDirection, 2.5);
        data.setAutoRotateAngle(i);
        return data;
    };
    for (int i = 0; i < 6; ++i) {
        Recording out;
        cache.fill(polygons, variant(i), &out);
    }
    EXPECT_EQ(cache.keptCount(), 4);
    Recording newest, oldest;
    cache.fill(polygons, variant(5), &newest);
    EXPECT_EQ(cache.hits(), 1u);
    cache.fill(polygons, variant(0), &oldest);
    EXPECT_EQ(cache.misses(), 7u);
}

} // namespace
