// Every test starts from the program's first state. A listener puts the menus, windows,
// colours, line editor, histories, error box, settings, drive table and signal flags
// back before each test, so that no test depends on what an earlier one (or an earlier
// round of --gtest_repeat, in any --gtest_shuffle order) left behind.
#include <gtest/gtest.h>

#include "shell/state_reset.h"

namespace vx::test {
namespace {

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { reset_program_state(); }
};

// Registered while the test binary starts, before main runs the tests.
[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace
}  // namespace vx::test
