#pragma once
// A fresh temporary home per test: settings.ini and run values start empty and
// console lines are captured; the previous home and capture state return on
// destruction (run values are cleared again).
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace TestSupport {

class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Path of a file inside the home.
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previousHome;
    bool m_wasCapturing = false;
};

// Fixture base: each test runs in its own TestHome.
class TestHomeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    TestHome home;
};

} // namespace TestSupport
