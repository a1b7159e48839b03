// The out-of-memory report: when an allocation fails, the error box says so and waits
// for a key. In Vormix the report sits where std::bad_alloc is caught at the boundary of
// an operation; the operation is abandoned, or the program ends where it cannot go on.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <optional>
#include <type_traits>

namespace vx {

// A bad_alloc that knows the size of the request that failed, for the report. Code that
// makes a large request of a known size throws it (std::bad_alloc itself carries none).
class MemoryShortage : public std::bad_alloc {
public:
    explicit MemoryShortage(std::size_t size, bool reallocating = false) noexcept
        : size_(size), reallocating_(reallocating) {}
    std::size_t size() const noexcept { return size_; }
    bool reallocating() const noexcept { return reallocating_; }
    const char* what() const noexcept override { return "out of memory"; }

private:
    std::size_t size_;
    bool reallocating_;
};

// Re-opens the error box, writes "Memory allocation error !, Program abort" and the
// size (" Bytes %u" when a buffer was being re-allocated, "Bytes %u" otherwise), waits
// for a key and hides the box again. Allocates nothing for the box. Without a prepared
// error box the report goes to standard error.
void reportOutOfMemory(std::size_t size, bool reallocating = false) noexcept;

// Makes the error box (opened and hidden once, so that the report needs no memory
// later) and hands the report to the window toolkit for its own failed allocations.
// Called once when the screen is first set up; false when the box could not be made.
bool installOutOfMemoryReport();

// The report, then the end of the program with exit code -1 (255), for memory the
// program cannot do without.
[[noreturn]] void exitOutOfMemory(std::size_t size) noexcept;

namespace detail {
struct Shortage {
    std::size_t size = 0;
    bool reallocating = false;
};
// The bad_alloc being handled, as the report shows it: its own size when it is a
// MemoryShortage, else `size`.
Shortage handledShortage(std::size_t size) noexcept;
}  // namespace detail

// Runs f; when memory runs out inside it, reports and gives an empty result: false for a
// void f, else an empty optional. `size` is shown when the failure does not say its own.
template <class F>
auto withMemoryReport(F&& f, std::size_t size = 0) {
    using R = std::invoke_result_t<F>;
    using Result =
        std::conditional_t<std::is_void_v<R>, bool, std::optional<std::remove_cvref_t<R>>>;
    try {
        if constexpr (std::is_void_v<R>) {
            std::invoke(std::forward<F>(f));
            return Result(true);
        } else {
            return Result(std::invoke(std::forward<F>(f)));
        }
    } catch (const std::bad_alloc&) {
        const detail::Shortage s = detail::handledShortage(size);
        reportOutOfMemory(s.size, s.reallocating);
        return Result();
    }
}

// Runs f for memory the program cannot do without: when it runs out, the report and
// the end of the program.
template <class F>
decltype(auto) withMemoryOrExit(F&& f, std::size_t size = 0) {
    try {
        return std::invoke(std::forward<F>(f));
    } catch (const std::bad_alloc&) {
        exitOutOfMemory(detail::handledShortage(size).size);
    }
}

}  // namespace vx
