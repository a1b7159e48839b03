// Twenty two-state semaphores shared by the parts of Vormix that hand a resource from one
// thread to another: each starts free (count 1, never above 1). Waiting takes it, or
// gives up after a time; releasing frees it.
#pragma once

#include <cstdint>

namespace vx::semaphores {

inline constexpr int kCount = 20;

// Results, as the callers compare them.
inline constexpr std::uint32_t kTaken = 0;        // wait: the semaphore is now held
inline constexpr std::uint32_t kTimedOut = 258;   // wait: still held elsewhere after the time
inline constexpr std::uint32_t kReleased = 1;     // release: freed
inline constexpr std::uint32_t kNotHeld = 0;      // release: it was free already, stays at 1
inline constexpr std::uint32_t kRefused = 5000;   // a number outside 0..19: nothing done
inline constexpr std::uint32_t kForever = 0xFFFFFFFF;

// Takes semaphore `number`, waiting at most `milliseconds` (kForever: without end).
std::uint32_t wait(int number, std::uint32_t milliseconds);
std::uint32_t release(int number);

// All free again (tests).
void reset_for_tests();

}  // namespace vx::semaphores
