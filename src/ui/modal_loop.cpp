#include "ui/modal_loop.h"

#include <utility>

#include "platform/key_reader.h"
#include "platform/signals.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {
int g_running = 0;
std::function<void()> g_key_wait_hook;
}  // namespace

KeyCode ModalLoop::read_key() { return key_reader().get_key(); }

void ModalLoop::interrupted() {
    signals::take_interrupted();
    if (askYesNo(0, "Abort program ") != 'Y') return;
    if (auto& terminate = key_reader().hooks().terminate) terminate(130);
    leave(0x1B);
}

int ModalLoop::run() {
    ++g_running;
    KeyReader& reader = key_reader();
    auto saved_resized = std::exchange(reader.hooks().resized, [this] { lay_out(); });
    const bool saved_interrupts = reader.delivers_interrupts();
    reader.deliver_interrupts(true);
    begin();
    lay_out();
    while (!leave_) {
        // A resize or a termination that waited for a box to close is carried out now.
        reader.release_held();
        if (g_key_wait_hook) g_key_wait_hook();
        // An interrupt that came during a command is asked about before the next key.
        if (signals::interrupted()) {
            interrupted();
            continue;
        }
        const KeyCode key = read_key();
        if (key.none()) continue;
        if (key == keys::Interrupt) {
            interrupted();
            continue;
        }
        dispatch(key);
        if (!leave_) after_key();
        selectWindow(nullptr);
    }
    reader.deliver_interrupts(saved_interrupts);
    end();
    reader.hooks().resized = std::move(saved_resized);
    --g_running;
    return outcome_;
}

int running_modal_loops() { return g_running; }

void set_key_wait_hook(std::function<void()> hook) { g_key_wait_hook = std::move(hook); }

void reset_modal_loops() { g_key_wait_hook = nullptr; }

}  // namespace vx
