// Timers of the key wait over the headless console: they fire while get_key waits,
// repeat at their period, run in the waiting thread, may remove themselves or wait for
// keys, never run in a poll, and never hold keys back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/headless_console.h"
#include "platform/key_reader.h"
#include "platform/screen.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = KeyReader::Clock;

struct TimerFixture : ::testing::Test {
    HeadlessConsole console{80, 25};
    KeyReader reader{console};
    const std::thread::id waiter = std::this_thread::get_id();

    void SetUp() override { reset_screen_for_tests(&console); }
    void TearDown() override { reset_screen_for_tests(nullptr); }

    // Busy-waits (no sleep) until `t` has passed.
    static void spin_until(Clock::time_point t) {
        while (Clock::now() < t) {
        }
    }
};

// With no key queued, a wait without a timer would read without a limit, which the
// headless console reports as a test that forgot its input: the timer's time-out is
// what keeps the wait going until the fifth firing queues a key.
TEST_F(TimerFixture, FiresWhileTheKeyWaitWaitsAndRepeatsAtItsPeriod) {
    std::vector<Clock::time_point> fired;
    bool elsewhere = false;
    const auto added = Clock::now();
    reader.add_timer(20ms, [&] {
        fired.push_back(Clock::now());
        elsewhere |= std::this_thread::get_id() != waiter;
        if (fired.size() == 5) console.push_key(KeyCode('x'));
    });
    EXPECT_EQ(reader.get_key(), KeyCode('x'));
    ASSERT_EQ(fired.size(), 5u);
    EXPECT_FALSE(elsewhere);
    EXPECT_GE(fired.front() - added, 20ms);
    EXPECT_GE(fired.back() - added, 100ms);  // never ahead of its period
    EXPECT_LT(fired.back() - added, 1500ms);
    for (std::size_t i = 1; i < fired.size(); ++i) EXPECT_GT(fired[i], fired[i - 1]);
}

TEST_F(TimerFixture, CallbackRemovesItsOwnTimer) {
    int once = 0, ticks = 0;
    int once_id = 0;
    bool removed = false;
    once_id = reader.add_timer(5ms, [&] {
        ++once;
        removed = reader.remove_timer(once_id);
    });
    const int ticker = reader.add_timer(10ms, [&] {
        if (++ticks == 6) console.push_key(KeyCode('y'));
    });
    EXPECT_NE(once_id, ticker);
    EXPECT_EQ(reader.get_key(), KeyCode('y'));
    EXPECT_EQ(once, 1);
    EXPECT_TRUE(removed);
    EXPECT_FALSE(reader.remove_timer(once_id));
    EXPECT_TRUE(reader.remove_timer(ticker));
}

// A blanker waits for a key inside its callback: the other timers go on in that wait,
// its own does not run again inside it.
TEST_F(TimerFixture, CallbackMayWaitForKeysWithoutRunningItself) {
    int blanks = 0, ticks = 0;
    KeyCode woke;
    int blank_id = 0;
    blank_id = reader.add_timer(5ms, [&] {
        ++blanks;
        woke = reader.get_key();
        reader.remove_timer(blank_id);
    });
    reader.add_timer(10ms, [&] {
        ++ticks;
        if (ticks == 4) console.push_key(KeyCode('w'));
        if (ticks == 8) console.push_key(KeyCode('x'));
    });
    EXPECT_EQ(reader.get_key(), KeyCode('x'));
    EXPECT_EQ(blanks, 1);
    EXPECT_EQ(woke, KeyCode('w'));
    EXPECT_EQ(ticks, 8);
}

TEST_F(TimerFixture, PollsRunNoTimers) {
    int fired = 0;
    reader.add_timer(1ms, [&] { ++fired; });
    spin_until(Clock::now() + 3ms);
    EXPECT_EQ(reader.poll_key(), KeyCode());
    EXPECT_FALSE(reader.read_event(0).has_value());
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(reader.read_event(5).has_value());  // a wait with a limit runs them
    EXPECT_GE(fired, 1);
}

// A timer that is always due (its callback takes longer than its period) must not
// starve the keys: keys typed from another thread, and keys queued while it is due,
// still come through, in order.
TEST_F(TimerFixture, KeysArriveWhileATimerIsDue) {
    std::atomic<int> fired{0};
    std::atomic<bool> elsewhere{false};
    reader.add_timer(1ms, [&] {
        elsewhere = elsewhere || std::this_thread::get_id() != waiter;
        spin_until(Clock::now() + 2ms);
        // A starved wait ends the test with Esc instead of hanging it.
        if (++fired == 2000) console.push_key(keys::Esc);
    });
    std::thread typist([&] {
        while (fired.load() < 3) std::this_thread::yield();
        console.push_key(KeyCode('k'));
    });
    const KeyCode first = reader.get_key();
    typist.join();
    EXPECT_EQ(first, KeyCode('k'));
    EXPECT_FALSE(elsewhere.load());

    spin_until(Clock::now() + 3ms);
    console.push_keys({KeyCode('a'), KeyCode('b')});
    EXPECT_EQ(reader.get_key(), KeyCode('a'));
    EXPECT_EQ(reader.get_key(), KeyCode('b'));
    EXPECT_LT(fired.load(), 2000);
}

}  // namespace
}  // namespace vx
