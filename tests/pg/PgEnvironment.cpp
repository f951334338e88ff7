// The binary's PostgreSQL cluster: started before the first test, stopped
// after the last. A cluster that cannot start fails every test.
#include "PgCluster.h"

#include <gtest/gtest.h>

namespace {

class PgEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        VxTest::PgCluster& cluster = VxTest::PgCluster::shared();
        ASSERT_TRUE(cluster.start()) << "cannot start the test's PostgreSQL server: " << cluster.error().toStdString();
    }
    void TearDown() override { VxTest::PgCluster::shared().stop(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

} // namespace
