// The key reader: terminal input to KeyCodes, mouse zones, the macro recorder and the
// keys that work everywhere.
#include "platform/key_reader.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/screen.h"
#include "platform/signals.h"

namespace vx {

namespace {

std::unique_ptr<KeyReader>& reader_slot() {
    static std::unique_ptr<KeyReader> reader;
    return reader;
}

constexpr auto kDoubleClick = std::chrono::milliseconds(500);
constexpr KeyCode kAlt1 = keys::Alt('1'), kAlt2 = keys::Alt('2'), kAlt3 = keys::Alt('3');

bool (*g_hold_query)() = nullptr;

int ms_until(std::optional<KeyReader::Clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *deadline - KeyReader::Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
}

}  // namespace

void set_screen_hold_query(bool (*held)()) { g_hold_query = held; }
bool screen_held() { return g_hold_query && g_hold_query(); }

KeyReader& key_reader() { return *reader_slot(); }
bool has_key_reader() { return reader_slot() != nullptr; }
void install_key_reader(std::unique_ptr<KeyReader> reader) { reader_slot() = std::move(reader); }

KeyReader::KeyReader(ConsoleBackend& backend, TermKind kind, std::chrono::milliseconds esc_delay)
    : backend_(backend), decoder_(kind, backend.erase_byte(), esc_delay) {}

void KeyReader::install_mouse_zones(std::vector<MouseZone> zones) {
    zones_.install(std::move(zones), backend_.rows());
}

void KeyReader::clear_mouse_zones() { zones_.clear(); }

void KeyReader::open_key_log(const std::string& path) {
    key_log_.open(path, std::ios::app | std::ios::binary);
}

// Resizes and signals. While the screen is held the terminal's new size only clips what
// is shown (the renderer knows it at once); the image, the zones and the loops follow
// when nothing holds the screen any more, and a termination waits as long.
void KeyReader::handle_raw(const RawInput& in) {
    if (in.kind == RawInput::Kind::Resize) {
        {
            std::lock_guard lock(screen().output_lock());
            if (!backend_.update_size() && !resize_pending_) return;
        }
        resize_pending_ = true;
        if (!screen_held()) apply_resize();
        else if (screen().backend() == &backend_) screen().flush_screen();
        return;
    }
    if (in.kind != RawInput::Kind::Signal) return;
    if (signals::terminate_requested() && hooks_.terminate && !screen_held())
        hooks_.terminate(signals::termination_exit_code());
    if (signals::take_continued()) repaint();
    // An outside SIGINT leaves its mark for the main loop, which asks "Abort program ".
}

void KeyReader::apply_resize() {
    resize_pending_ = false;
    {
        // The renderer and the image change size: no flush (the clock's) may run.
        std::lock_guard lock(screen().output_lock());
        if (screen().backend() == &backend_ &&
            (screen().columns() != backend_.columns() || screen().rows() != backend_.rows()))
            screen().resize(backend_.columns(), backend_.rows());
    }
    zones_.resize(backend_.rows());
    if (hooks_.resized) hooks_.resized();
}

void KeyReader::release_held() {
    if (screen_held()) return;
    if (signals::terminate_requested() && hooks_.terminate)
        hooks_.terminate(signals::termination_exit_code());
    if (closed_ && hooks_.terminate) hooks_.terminate(1);
    if (resize_pending_) apply_resize();
}

int KeyReader::add_timer(std::chrono::milliseconds period, std::function<void()> fire) {
    period = std::max(period, std::chrono::milliseconds(1));
    const int id = next_timer_id_++;
    timers_.push_back({id, period, Clock::now() + period,
                       std::make_shared<std::function<void()>>(std::move(fire))});
    return id;
}

bool KeyReader::remove_timer(int id) {
    const auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

std::optional<KeyReader::Clock::time_point> KeyReader::next_timer_due() const {
    std::optional<Clock::time_point> next;
    for (const Timer& t : timers_) {
        if (!t.running && (!next || t.due < *next)) next = t.due;
    }
    return next;
}

// The due timers, earliest first. The list may change under each callback, so every
// timer is looked up again by its id.
void KeyReader::run_due_timers() {
    const auto now = Clock::now();
    std::vector<std::pair<Clock::time_point, int>> due;
    for (const Timer& t : timers_) {
        if (!t.running && t.due <= now) due.emplace_back(t.due, t.id);
    }
    std::sort(due.begin(), due.end());
    const auto find = [this](int id) {
        return std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    };
    for (const auto& entry : due) {
        const int id = entry.second;
        auto it = find(id);
        // Removed, running further up, or already run by a wait inside a callback.
        if (it == timers_.end() || it->running || it->due > now) continue;
        it->due += it->period;
        if (it->due <= now) it->due = now + it->period;
        it->running = true;
        const auto fire = it->fire;
        struct Done {
            KeyReader* self;
            int id;
            ~Done() {
                for (Timer& t : self->timers_) {
                    if (t.id == id) t.running = false;
                }
            }
        } done{this, id};
        (*fire)();
    }
}

std::optional<InputEvent> KeyReader::read_event(int timeout_ms) {
    const auto limit = timeout_ms < 0 ? Clock::time_point::max()
                                      : Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (auto ev = decoder_.next(Clock::now())) return ev;
        if (stashed_) {
            // Input that is not terminal bytes ends any half-read sequence first.
            if (decoder_.deadline()) {
                if (auto ev = decoder_.next(Clock::time_point::max())) return ev;
            }
            const RawInput in = std::move(*stashed_);
            stashed_.reset();
            if (auto ev = non_byte_event(in)) return ev;
            continue;
        }
        // A wait (not a poll) runs the due timers first and lasts until the next one.
        const bool runs_timers = timeout_ms != 0 && !timers_.empty();
        if (runs_timers) run_due_timers();
        int wait = ms_until(decoder_.deadline());
        if (timeout_ms >= 0) {
            const int left = ms_until(limit);
            wait = wait < 0 ? left : std::min(wait, left);
        }
        if (runs_timers) {
            const int to_timer = ms_until(next_timer_due());
            if (to_timer >= 0) wait = wait < 0 ? to_timer : std::min(wait, to_timer);
        }
        RawInput in = backend_.read_input(wait);
        if (in.kind == RawInput::Kind::Bytes) {
            decoder_.feed(in.bytes, Clock::now());
            continue;
        }
        if (in.kind == RawInput::Kind::Timeout) {
            if (timeout_ms >= 0 && Clock::now() >= limit && !decoder_.deadline()) return std::nullopt;
            continue;
        }
        stashed_ = std::move(in);
    }
}

// Wake-ups, queued keys, resizes, signals and a closed terminal.
std::optional<InputEvent> KeyReader::non_byte_event(const RawInput& in) {
    InputEvent ev;
    switch (in.kind) {
        case RawInput::Kind::Key:
            ev.key = in.key;
            return ev;
        case RawInput::Kind::WakeUp:
            ev.key = keys::WakeUp;
            return ev;
        case RawInput::Kind::Closed:
            // The terminal is gone: the same as a hang-up.
            // While a window holds the screen the hang-up waits like a SIGHUP.
            closed_ = true;
            if (hooks_.terminate && !screen_held()) hooks_.terminate(1);
            ev.key = keys::Esc;
            return ev;
        default:
            handle_raw(in);
            if (signals::terminate_requested()) {
                ev.key = keys::Esc;
                return ev;
            }
            if (in.kind == RawInput::Kind::Signal && deliver_interrupts_ && signals::interrupted()) {
                ev.key = keys::Interrupt;
                return ev;
            }
            return std::nullopt;
    }
}

std::optional<KeyCode> KeyReader::translate_mouse(const MouseReport& m) {
    using B = MouseReport::Button;
    mouse_x_ = m.x;
    mouse_y_ = m.y;
    if (m.button == B::WheelUp) return keys::WheelUp;
    if (m.button == B::WheelDown) return keys::WheelDown;
    // Releases and buttons other than left and right give no key; a release without a
    // press is therefore harmless.
    if (!m.press || (m.button != B::Left && m.button != B::Right)) return std::nullopt;

    const auto now = Clock::now();
    const bool same_cell = have_prev_ && prev_x_ == m.x && prev_y_ == m.y;
    const bool same_row = have_prev_ && prev_y_ == m.y;
    const bool quick = have_prev_ && now - prev_time_ < kDoubleClick;
    prev_x_ = m.x;
    prev_y_ = m.y;
    prev_time_ = now;
    have_prev_ = true;

    const MouseZone* zone = zones_.lookup(m.x, m.y);
    if (!zone) return std::nullopt;
    std::uint32_t key = 0;
    if (m.button == B::Left) {
        key = zone->leftKey;
        if (same_cell && quick && !m.motion) {
            if (key == kClickKey) key = kDoubleClickKey;
            else if (key >= kZoneKeyBase && key <= kZoneKeyLast) key = keys::Enter.value();
        }
    } else {
        // Only a new row fires, so dragging with the right button fires once per row.
        if (same_row) return std::nullopt;
        key = zone->rightKey;
    }
    if (key == 0) return std::nullopt;
    if (m.ctrl) key += 0x0300;
    else if (m.alt) key += 0x0700;
    return KeyCode(key);
}

std::optional<KeyCode> KeyReader::translate(const InputEvent& ev) {
    switch (ev.type) {
        case InputEvent::Type::Key:
            return ev.key ? std::optional<KeyCode>(ev.key) : std::nullopt;
        case InputEvent::Type::Mouse:
            return translate_mouse(ev.mouse);
        case InputEvent::Type::FocusIn:
        case InputEvent::Type::FocusOut:
            if (wake_suppressed_) return std::nullopt;
            return keys::WakeUp;
        case InputEvent::Type::Paste:
            paste_ = ev.text;
            return keys::Paste;
        case InputEvent::Type::Reply:
            return std::nullopt;
    }
    return std::nullopt;
}

// Input from the user, not the pseudo-keys of wake-ups, interrupts and the end.
bool KeyReader::drop_as_activity(const InputEvent& ev) {
    if (!hooks_.input_activity || closed_ || signals::terminate_requested()) return false;
    if (ev.type == InputEvent::Type::Reply) return false;
    if (ev.type == InputEvent::Type::Key && (ev.key == keys::WakeUp || ev.key == keys::Interrupt || !ev.key))
        return false;
    return hooks_.input_activity();
}

KeyCode KeyReader::read_key() {
    for (;;) {
        const auto ev = read_event(-1);
        if (!ev) continue;
        if (drop_as_activity(*ev)) continue;
        const auto key = translate(*ev);
        if (key_log_.is_open()) log_key(key.value_or(KeyCode()), &*ev);
        last_from_mouse_ = ev->type == InputEvent::Type::Mouse;
        if (key) return *key;
    }
}

void KeyReader::log_key(KeyCode k, const InputEvent* ev) {
    char line[160];
    const std::uint32_t v = k.value();
    if (ev && ev->type == InputEvent::Type::Mouse) {
        std::snprintf(line, sizeof line, "\nmouse: %s at %d, %d", ev->mouse.motion ? "moved" : "clicked",
                      ev->mouse.x, ev->mouse.y);
    } else {
        const unsigned ascii = (v < 0x100) ? v : 0;
        std::snprintf(line, sizeof line, "\nkey: virtual=%x ascii=%x scan=%x Control %x", v, ascii,
                      v < 0x10000 ? (v & 0xFF) : 0, v < 0x10000 ? (v >> 8) : 0);
    }
    key_log_ << line << std::flush;
    ++log_count_;
    if (screen().backend() != &backend_) return;
    char row[96];
    std::snprintf(row, sizeof row, "%4d Key %2x Xev %4x  Yev %4x xp %2d yp %2d", log_count_, v,
                  ev && ev->type == InputEvent::Type::Mouse ? static_cast<unsigned>(ev->mouse.button) : 0u,
                  ev && ev->type == InputEvent::Type::Mouse ? (ev->mouse.press ? 1u : 0u) : 0u, mouse_x_,
                  mouse_y_);
    diagnostic_line(21, row);
    std::snprintf(row, sizeof row, "%4d Key %x Shift %x Mx %d My %d", log_count_, v, (v >> 8) & 0xFF,
                  mouse_x_, mouse_y_);
    diagnostic_line(23, row);
}

// The /TST lines: 70 cells wide from the second column.
void KeyReader::diagnostic_line(int row, const std::string& text) {
    Screen& s = screen();
    if (row >= s.rows()) return;
    std::lock_guard lock(s.output_lock());
    s.image().fill({1, row, 70, 1}, U' ', 0x07);
    s.image().put_text(1, row, text, 0x07);
    s.flush_run(1, row, 70);
}

void KeyReader::repaint() {
    std::lock_guard lock(screen().output_lock());
    const bool ours = screen().backend() == &backend_;
    if (ours) screen().invalidate();
    else backend_.invalidate();
    if (hooks_.repaint) hooks_.repaint();
    else if (ours) screen().flush_screen();
}

void KeyReader::macro_toggle() {
    auto say = [&](const char* text, int ms) {
        if (hooks_.message) hooks_.message(text, ms);
    };
    if (replaying()) {
        say("Macro not defined", 1300);
        return;
    }
    if (!recording_) {
        macro_.clear();
        recording_ = true;
        say("Macro starts", 320);
    } else {
        recording_ = false;
        say("Macro ends", 320);
    }
}

void KeyReader::macro_replay(int times) {
    if (times <= 0) return;
    replay_pos_ = 0;
    replay_left_ = times;
}

// The keys handled here and never delivered.
bool KeyReader::handle_global(KeyCode k) {
    if (k == keys::F(1) && hooks_.help) {
        hooks_.help();
        return true;
    }
    if (k == keys::F(12)) {
        repaint();
        return true;
    }
    if (k == kAlt1) {
        macro_toggle();
        return true;
    }
    if (k == kAlt2 || k == kAlt3) {
        if (recording_ || replaying() || macro_.empty()) {
            if (hooks_.message) hooks_.message("Macro not defined", 1300);
            return true;
        }
        if (k == kAlt3) {
            macro_replay(1);
        } else if (hooks_.ask_replay_count) {
            if (auto n = hooks_.ask_replay_count(); n && *n > 0) macro_replay(*n);
        }
        return true;
    }
    if (k == keys::AltF(7) && layout_ == 0 && hooks_.user_menu) {
        if (!in_user_menu_) {
            in_user_menu_ = true;
            hooks_.user_menu();
            in_user_menu_ = false;
        }
        return true;
    }
    return false;
}

KeyCode KeyReader::get_key() {
    // A suppression covers the time between suppress_wakeup and the next call here.
    wake_suppressed_ = false;
    release_held();
    // While terminating, whatever waits for a key is answered with Esc until the main
    // loop, with nothing held, is back.
    if (signals::terminate_requested()) {
        // A window that never closes on Esc must not keep Vormix alive: after that many
        // answers it ends anyway.
        if (++escapes_while_terminating_ > kEscapesBeforeExit && hooks_.terminate)
            hooks_.terminate(signals::termination_exit_code());
        return last_key_ = keys::Esc;
    }
    for (;;) {
        if (replaying()) {
            // The user may stop a replay with Esc at any time.
            if (backend_.input_pending()) {
                const KeyCode typed = read_key();
                if (typed == keys::Esc) {
                    replay_left_ = 0;
                    return last_key_ = KeyCode();
                }
            }
            const KeyCode k = macro_[replay_pos_++];
            if (replay_pos_ >= macro_.size()) {
                replay_pos_ = 0;
                --replay_left_;
            }
            return last_key_ = k;
        }
        if (!typeahead_.empty()) {
            // Keys read ahead by the break-in poll went through the global keys there.
            const KeyCode k = typeahead_.front();
            typeahead_.pop_front();
            record(k);
            return last_key_ = k;
        }
        const KeyCode k = read_key();
        // Mouse keys are never global keys, though Ctrl or Alt held over a zone key
        // can give the code of one (0x0503 + 0x0300 is ALT_2).
        if (!last_from_mouse_ && handle_global(k)) continue;
        record(k);
        return last_key_ = k;
    }
}

// While recording, every delivered key goes into the macro, up to its capacity.
void KeyReader::record(KeyCode k) {
    if (!recording_) return;
    if (macro_.size() >= kMacroCapacity) {
        recording_ = false;
        if (hooks_.message) hooks_.message(" Macro too long, stopped ", 1300);
        return;
    }
    macro_.push_back(k);
}

KeyCode KeyReader::poll_key() {
    if (!typeahead_.empty()) {
        const KeyCode k = typeahead_.front();
        typeahead_.pop_front();
        return last_key_ = k;
    }
    return poll_new_key();
}

KeyCode KeyReader::poll_new_key() {
    if (!backend_.input_pending() && !decoder_.deadline()) return KeyCode();
    // Something arrived: take it if it makes a whole key now, without blocking.
    for (;;) {
        const auto ev = read_event(0);
        if (!ev) return KeyCode();
        if (drop_as_activity(*ev)) continue;
        const auto key = translate(*ev);
        if (!key) continue;
        if (ev->type != InputEvent::Type::Mouse && handle_global(*key)) continue;
        return last_key_ = *key;
    }
}

bool KeyReader::break_requested() {
    const auto now = Clock::now();
    if (++poll_count_ < 1024 && now - last_poll_ < std::chrono::milliseconds(50)) return false;
    poll_count_ = 0;
    last_poll_ = now;
    if (signals::interrupted() || signals::terminate_requested()) return true;
    const KeyCode k = poll_new_key();
    if (k == keys::Esc || k == keys::Ctrl('c')) return true;
    // Any other key typed ahead during a long operation is kept for get_key.
    if (k) typeahead_.push_back(k);
    return false;
}

void KeyReader::flush_input() {
    typeahead_.clear();
    backend_.flush_input();
    decoder_.reset();
}

void KeyReader::inject_wakeup() {
    if (!wake_suppressed_) backend_.post_wakeup();
}

}  // namespace vx
