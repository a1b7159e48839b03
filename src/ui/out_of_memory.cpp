// The out-of-memory report in the error box. Nothing here may need the heap: the box is
// re-opened from its kept record and the size is formatted into a fixed buffer.
#include "ui/out_of_memory.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/signals.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr std::string_view kReportText = "\nMemory allocation error !, Program abort";
constexpr int kReportCount = 58;  // the error box's interior width
constexpr int kSizeCount = 57;    // from interior column 2 to the frame
constexpr int kExitCode = -1;

// Without the box (before the screen is set up) the report goes to the terminal as a
// line on standard error.
void reportOnStderr(const char* sizeText) {
    char line[128];
    const int n =
        std::snprintf(line, sizeof line, "vormix: Memory allocation error ! %s\n", sizeText);
    if (n > 0) {
        const auto len = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n)
                                                                   : sizeof line - 1;
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, len);
    }
}

void reportInBox(const char* sizeText) {
    openErrorBox();
    printHotText(3, 1, kReportText, kReportCount, 1);
    // Padded, so that a longer size from an earlier report does not show through.
    printHotText(2, 4, sizeText, kSizeCount, 1);
    readAnswerKey();
    closeErrorBox();
}

}  // namespace

void reportOutOfMemory(std::size_t size, bool reallocating) noexcept {
    // A failure while the report itself runs must not start a second report.
    static bool reporting = false;
    if (reporting) return;
    reporting = true;
    char sizeText[32];
    std::snprintf(sizeText, sizeof sizeText, reallocating ? " Bytes %zu" : "Bytes %zu", size);
    try {
        if (errorBoxPrepared()) {
            reportInBox(sizeText);
        } else {
            reportOnStderr(sizeText);
        }
    } catch (...) {
        closeErrorBox();  // the key could not be read: the report ends here
    }
    reporting = false;
}

bool installOutOfMemoryReport() {
    if (!prepareErrorBox()) return false;
    setOutOfMemoryHandler([](std::size_t size) { reportOutOfMemory(size); });
    return true;
}

void exitOutOfMemory(std::size_t size) noexcept {
    reportOutOfMemory(size);
    signals::restore_terminal();
    std::_Exit(kExitCode);
}

namespace detail {

Shortage handledShortage(std::size_t size) noexcept {
    try {
        throw;
    } catch (const MemoryShortage& e) {
        return {e.size(), e.reallocating()};
    } catch (...) {
        return {size, false};
    }
}

}  // namespace detail

}  // namespace vx
