// The registry of board backends.

#include "laser/Board.h"
#include "laser/BoardFactory.h"
#include "RecordingBoard.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Laser;

// A recording board under another name.
class NamedBoard : public RecordingBoard
{
public:
    // The name is the one visible difference between two instances, which lets a test tell which
    // creator built the board.
    explicit NamedBoard(const QString& name) : m_name(name) {}
    QString name() const override { return m_name; }

private:
    QString m_name;
};

TEST(BoardFactory, TheSimulatedBoardIsAlwaysRegisteredAndTheTestDoubleNever)
{
    // create() hands over a raw pointer that the caller owns, so the result goes straight into a
    // unique_ptr.
    std::unique_ptr<Board> board(BoardFactory::create(QStringLiteral("sim")));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->name(), QStringLiteral("sim"));
    EXPECT_FALSE(BoardFactory::contains(QStringLiteral("recording")));
}

TEST(BoardFactory, RegistersCreatesAndReplacesByName)
{
    BoardFactory::registerBackend(QStringLiteral("test-a"), [] { return new NamedBoard(QStringLiteral("first")); });
    std::unique_ptr<Board> a(BoardFactory::create(QStringLiteral("test-a")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), QStringLiteral("first"));

    // Registering the same name again must replace the creator, and boards already made, such as
    // the first one, stay as they are.
    BoardFactory::registerBackend(QStringLiteral("test-a"), [] { return new NamedBoard(QStringLiteral("second")); });
    std::unique_ptr<Board> b(BoardFactory::create(QStringLiteral("test-a")));
    EXPECT_EQ(b->name(), QStringLiteral("second"));
    // The first board is still alive here, so the allocator cannot have reused its address and the
    // comparison is meaningful.
    EXPECT_NE(a.get(), b.get()); // each call makes a new backend

    const QStringList names = BoardFactory::names();
    EXPECT_EQ(names.count(QStringLiteral("test-a")), 1);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
}

TEST(BoardFactory, UnknownNamesAndEmptyRegistrations)
{
    EXPECT_EQ(BoardFactory::create(QStringLiteral("no-such-board")), nullptr);
    // The list is compared with a snapshot and not with fixed names, because other tests may have
    // registered backends before this one.
    const QStringList before = BoardFactory::names();
    BoardFactory::registerBackend(QString(), [] { return new RecordingBoard(); });
    // A default-constructed creator has nothing to call, so it must be ignored at registration and
    // not fail later in create().
    BoardFactory::registerBackend(QStringLiteral("test-empty"), BoardFactory::Creator());
    EXPECT_EQ(BoardFactory::names(), before);
    EXPECT_FALSE(BoardFactory::contains(QStringLiteral("test-empty")));
}

} // namespace
