// The key reader's calls into the toolkit: macro messages, the replay count and help.
#include "ui/key_hooks.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/key_reader.h"
#include "platform/screen.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

bool g_in_help = false;

// A short message that stays for `ms` and closes by itself.
void timedMessage(const std::string& text, int ms) {
    WindowSlot box;
    if (openInfoBox(box, text) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    closeInfoBox(box);
}

// "Replay: " 20 wide, 10 columns right and 10 rows below the current window's corner.
std::optional<int> askReplayCount() {
    const Window* w = currentWindow();
    const int x = (w ? w->left : 0) + 1 + 10;
    const int y = (w ? w->top : 0) + 1 + 10;
    std::string count = "1";
    const KeyCode k = inputBoxCompact(count, "Replay: ", x, y, 20, 16, 0);
    if (k != keys::Enter) return std::nullopt;
    char* end = nullptr;
    const long n = std::strtol(count.c_str(), &end, 10);
    if (end == count.c_str() || n <= 0) return std::nullopt;
    return static_cast<int>(std::min(n, 999999L));
}

// Help comes with the help windows; until then F1 says so, and F1 inside that box
// only beeps.
void help() {
    if (g_in_help) {
        screen().beep();
        return;
    }
    g_in_help = true;
    showMessage(" Not available yet ");
    g_in_help = false;
}

}  // namespace

void installToolkitKeyHooks() {
    if (!has_key_reader()) return;
    KeyReaderHooks& h = key_reader().hooks();
    h.message = timedMessage;
    h.ask_replay_count = askReplayCount;
    h.help = help;
}

}  // namespace vx
