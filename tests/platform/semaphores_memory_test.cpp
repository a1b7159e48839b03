// The twenty two-state semaphores and the memory status from /proc/meminfo.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/memory_status.h"
#include "platform/semaphores.h"

namespace vx {
namespace {

namespace sem = semaphores;

class Semaphores : public ::testing::Test {
protected:
    void SetUp() override { sem::reset_for_tests(); }
    void TearDown() override { sem::reset_for_tests(); }
};

TEST_F(Semaphores, NumbersOutsideTheTableAreRefused) {
    for (int number : {-1, 20, 21, 1000, -2147483647 - 1}) {
        EXPECT_EQ(sem::wait(number, 0), sem::kRefused) << number;
        EXPECT_EQ(sem::release(number), sem::kRefused) << number;
    }
    // A refused wait waits for nothing, even when asked to wait forever.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sem::wait(20, sem::kForever), sem::kRefused);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(Semaphores, TwoStatesEachOnItsOwn) {
    for (int number : {0, 1, 19}) {
        EXPECT_EQ(sem::wait(number, 0), sem::kTaken) << number;
        EXPECT_EQ(sem::wait(number, 20), sem::kTimedOut) << number;  // held: the wait gives up
        EXPECT_EQ(sem::release(number), sem::kReleased) << number;
        EXPECT_EQ(sem::release(number), sem::kNotHeld) << number;   // the count never passes 1
        EXPECT_EQ(sem::wait(number, 0), sem::kTaken) << number;     // so one wait takes it, not two
        EXPECT_EQ(sem::wait(number, 0), sem::kTimedOut) << number;
    }
    // Holding 0, 1 and 19 leaves the others free.
    EXPECT_EQ(sem::wait(2, 0), sem::kTaken);
}

TEST_F(Semaphores, ReleaseFromAnotherThreadEndsTheWait) {
    ASSERT_EQ(sem::wait(1, 0), sem::kTaken);
    std::atomic<bool> released{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        sem::release(1);
    });
    EXPECT_EQ(sem::wait(1, 10000), sem::kTaken);
    EXPECT_TRUE(released);
    other.join();
}

TEST(MemoryStatus, FromMeminfo) {
    struct Case {
        const char* text;
        bool ok;
        std::uint64_t available;
        int load;
    };
    const Case cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    4000000 kB\nSwapTotal: 2000000 kB\n"
         "SwapFree:        1000000 kB\n",
         true, 5000000ull * 1024, 75},
        // No swap line: no swap.
        {"MemAvailable: 1 kB\nMemTotal: 3 kB\n", true, 1024, 67},
        {"MemTotal: 1000 kB\nMemAvailable: 1000 kB\nSwapFree: 0 kB", true, 1000 * 1024, 0},
        // More available than the total (a container's view) is not a negative load.
        {"MemTotal: 1000 kB\nMemAvailable: 2000 kB\n", true, 2000 * 1024, 0},
        {"MemTotal: 1000 kB\n", false, 0, 0},
        {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", false, 0, 0},
        {"MemTotal: lots\nMemAvailable: 10 kB\n", false, 0, 0},
        {"MemTotal: 10 MB\nMemAvailable: 10 kB\n", false, 0, 0},
        {"MemTotalX: 10 kB\nMemAvailable: 10 kB\n", false, 0, 0},
        {"", false, 0, 0},
        // Values that do not fit in 64 bits saturate instead of wrapping.
        {"MemTotal: 18446744073709551615 kB\nMemAvailable: 18446744073709551615 kB\nSwapFree: 5 kB\n", true,
         18446744073709551615ull, 0},
    };
    for (const Case& c : cases) {
        const auto s = parse_memory_status(c.text);
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        if (!s) continue;
        EXPECT_EQ(s->available, c.available) << c.text;
        EXPECT_EQ(s->load_percent, c.load) << c.text;
    }
}

TEST(MemoryStatus, ThisMachine) {
    const auto s = memory_status();
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_GT(s.value.available, 0u);
    EXPECT_GE(s.value.load_percent, 0);
    EXPECT_LE(s.value.load_percent, 100);
}

}  // namespace
}  // namespace vx
