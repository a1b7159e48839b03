// The twenty semaphores as a flag each under one lock, with a condition to wait on.
#include "platform/semaphores.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vx::semaphores {

namespace {

struct Table {
    std::mutex lock;
    std::condition_variable freed;
    // Value-initialised to all false, so every semaphore starts free; true means some caller has
    // taken it.
    std::array<bool, kCount> held{};
};

Table& table() {
    static Table t;
    return t;
}

bool valid(int number) {
    return number >= 0 && number < kCount;
}

}  // namespace

std::uint32_t wait(int number, std::uint32_t milliseconds) {
    if (!valid(number)) return kRefused;
    Table& t = table();
    std::unique_lock lock(t.lock);
    auto& held = t.held[static_cast<std::size_t>(number)];
    // The predicate form rechecks after spurious wake-ups; wait_for yields false only if the flag
    // is still set at the deadline.
    if (milliseconds == kForever) {
        t.freed.wait(lock, [&] { return !held; });
    } else if (!t.freed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return !held; })) {
        return kTimedOut;
    }
    held = true;
    return kTaken;
}

std::uint32_t release(int number) {
    if (!valid(number)) return kRefused;
    Table& t = table();
    {
        std::lock_guard lock(t.lock);
        auto& held = t.held[static_cast<std::size_t>(number)];
        // Releasing a free semaphore changes nothing, so the count never rises above one.
        if (!held) return kNotHeld;
        held = false;
    }
    // All waiters are woken because they share one condition across different numbers; each
    // rechecks its own flag.
    t.freed.notify_all();
    return kReleased;
}

void reset_for_tests() {
    Table& t = table();
    {
        std::lock_guard lock(t.lock);
        t.held.fill(false);
    }
    t.freed.notify_all();
}

}  // namespace vx::semaphores
