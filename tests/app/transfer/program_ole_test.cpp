// The program holds OLE for its main thread from before its first window
// until it ends.
#include <gtest/gtest.h>

#include "app/transfer/ole_session.h"
#include "tests/app/app_fixture.h"

namespace zq::test {
namespace {

TEST_F(AppTest, OleIsUpFromBeforeTheFirstWindowUntilTheProgramEnds) {
    ASSERT_FALSE(app::OleSession::Active());
    MakeProgram();
    EXPECT_TRUE(app::OleSession::Active());
    program.reset();
    StartInTray();
    EXPECT_TRUE(app::OleSession::Active());
    program.reset();
    EXPECT_FALSE(app::OleSession::Active());
}

}  // namespace
}  // namespace zq::test
