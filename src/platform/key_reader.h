// The key reader: the one place every waiting part of Vormix gets its next KeyCode from.
// It decodes terminal input, turns mouse clicks into the keys of the installed mouse
// zones, runs the keyboard macro recorder and handles the keys that work everywhere
// (F1 help, F12 repaint, Alt-1/2/3 macros, Alt-F7 user menu).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console_backend.h"
#include "platform/input_event.h"
#include "platform/key_code.h"
#include "platform/key_decoder.h"
#include "platform/mouse_zone.h"

namespace vx {

namespace keys {
// Pseudo-keys of the terminal that have no PC code; above 16 bits so that no table of
// menu, mouse or command codes can match them.
inline constexpr KeyCode WheelUp{0x00FF0001}, WheelDown{0x00FF0002}, Paste{0x00FF0003};
// An outside SIGINT while the main loop waits (see KeyReader::deliver_interrupts).
inline constexpr KeyCode Interrupt{0x00FF0004};
}  // namespace keys

// The calls up into the layers above (installed at start; all optional).
struct KeyReaderHooks {
    std::function<void()> help;                                 // F1
    std::function<void()> user_menu;                            // Alt-F7 in the VORMIX layout
    std::function<void(const std::string&, int ms)> message;    // macro messages
    std::function<std::optional<int>()> ask_replay_count;       // "Replay: " input
    std::function<void()> resized;                              // the terminal changed size
    std::function<void(int exit_code)> terminate;               // SIGTERM / SIGHUP
    std::function<void()> repaint;                              // F12, SIGCONT
    // Every key, click, focus change or paste from the user, before anything else sees
    // it (the clock notes the activity). True: the input is dropped (it only woke the
    // blanked screen).
    std::function<bool()> input_activity;
};

class KeyReader {
public:
    static constexpr std::size_t kMacroCapacity = 512;
    using Clock = std::chrono::steady_clock;

    explicit KeyReader(ConsoleBackend& backend, TermKind kind = TermKind::Xterm,
                       std::chrono::milliseconds esc_delay = std::chrono::milliseconds(25));

    // Blocks until a key is available and returns it.
    KeyCode get_key();
    // A key if one is waiting (read through get_key), else KeyCode() at once.
    KeyCode poll_key();
    // Long operations call this after each item: it polls at most once per 1,024 calls
    // or 50 ms, and returns true when Esc or CTRL_C was pressed.
    bool break_requested();
    // Discards pending input.
    void flush_input();
    // Wakes the reader with the wake-up key, unless suppressed. Suppression lasts until
    // the next get_key call.
    void inject_wakeup();
    void suppress_wakeup() { wake_suppressed_ = true; }

    // The next decoded terminal event, without any of get_key's handling (the key
    // diagnostic screen uses it). nullopt when timeout_ms passed first.
    std::optional<InputEvent> read_event(int timeout_ms);

    // Timers of the key wait. A timer is due every `period` from now on (at least 1 ms;
    // a wait that kept it back longer than a period does not make it fire twice). Due
    // timers run whenever get_key or read_event would block, before the wait goes on,
    // in the thread that waits for keys, so their callbacks may draw; the wait's time-out
    // is the time to the nearest due timer. A callback may add and remove timers, its
    // own included, and may wait for keys itself (its own timer does not run again
    // inside it). A poll (poll_key, break_requested, read_event(0)) runs no timers.
    // Both calls belong to the thread that waits for keys; the id is never 0.
    int add_timer(std::chrono::milliseconds period, std::function<void()> fire);
    // True when the timer existed.
    bool remove_timer(int id);

    void install_mouse_zones(std::vector<MouseZone> zones);
    void clear_mouse_zones();
    // The table in force, as installed (a window that covers the screen keeps it and puts
    // it back when it closes).
    const std::vector<MouseZone>& mouse_zones() const { return zones_.installed(); }
    // A resize that arrived while the screen was held and waits to be carried out.
    bool resize_pending() const { return resize_pending_; }
    // Carries out a waiting resize and a waiting termination once nothing holds the
    // screen; get_key calls it before it waits.
    void release_held();
    KeyCode last_key() const { return last_key_; }
    int mouse_x() const { return mouse_x_; }
    int mouse_y() const { return mouse_y_; }
    // The text of the last Paste key.
    std::string take_paste() { return std::exchange(paste_, std::string()); }

    // With this on, an outside SIGINT that arrives while a key is awaited comes back as
    // keys::Interrupt (the interrupted mark stays set); the main loop asks then.
    void deliver_interrupts(bool on) { deliver_interrupts_ = on; }
    bool delivers_interrupts() const { return deliver_interrupts_; }

    void set_hooks(KeyReaderHooks hooks) { hooks_ = std::move(hooks); }
    KeyReaderHooks& hooks() { return hooks_; }
    // The key layout decides whether Alt-F7 is the user menu (layout 0) or a key.
    void set_key_layout(int layout) { layout_ = layout; }
    // Opens the key log (/TST) at this path; the two diagnostic lines go to the screen.
    void open_key_log(const std::string& path);

    // Macro recorder state, for tests and the status line.
    bool recording() const { return recording_; }
    bool replaying() const { return replay_left_ > 0; }
    std::size_t macro_length() const { return macro_.size(); }

private:
    KeyCode read_key();                        // one key from the terminal, no macro
    std::optional<KeyCode> translate(const InputEvent& ev);
    std::optional<KeyCode> translate_mouse(const MouseReport& m);
    void handle_raw(const RawInput& in);
    KeyCode poll_new_key();                    // poll_key without the keys read ahead
    void record(KeyCode k);
    std::optional<InputEvent> non_byte_event(const RawInput& in);
    bool handle_global(KeyCode k);             // true when the key was handled here
    bool drop_as_activity(const InputEvent& ev);  // input_activity for user input
    void macro_toggle();
    void macro_replay(int times);
    void log_key(KeyCode k, const InputEvent* ev);
    void diagnostic_line(int row, const std::string& text);
    void repaint();
    void apply_resize();
    void run_due_timers();
    std::optional<Clock::time_point> next_timer_due() const;

    ConsoleBackend& backend_;
    KeyDecoder decoder_;
    MouseZoneTable zones_;
    KeyReaderHooks hooks_;
    bool deliver_interrupts_ = false;
    int layout_ = 0;

    KeyCode last_key_;
    std::string paste_;
    std::optional<RawInput> stashed_;
    std::deque<KeyCode> typeahead_;            // keys the break-in poll read but did not use
    int mouse_x_ = 0, mouse_y_ = 0;
    // The previous button event, for double clicks and right-button drags.
    int prev_x_ = -1, prev_y_ = -1;
    Clock::time_point prev_time_{};
    bool have_prev_ = false;
    std::atomic<bool> wake_suppressed_{false};  // inject_wakeup may come from any thread
    bool last_from_mouse_ = false;
    bool in_user_menu_ = false;

    std::vector<KeyCode> macro_;
    bool recording_ = false;
    int replay_left_ = 0;
    std::size_t replay_pos_ = 0;

    bool resize_pending_ = false;
    bool closed_ = false;  // the terminal is gone
    static constexpr int kEscapesBeforeExit = 10000;
    int escapes_while_terminating_ = 0;
    unsigned poll_count_ = 0;
    Clock::time_point last_poll_{};

    std::ofstream key_log_;
    int log_count_ = 0;

    struct Timer {
        int id;
        std::chrono::milliseconds period;
        Clock::time_point due;
        // Shared so that a callback that removes its own timer keeps running.
        std::shared_ptr<std::function<void()>> fire;
        bool running = false;
    };
    std::vector<Timer> timers_;
    int next_timer_id_ = 1;
};

// Whether the screen is held: while a box, menu, form, pick list or an operation's window
// is open, a resize and a termination request wait until it closes (the window toolkit
// answers; without an answer nothing is held).
void set_screen_hold_query(bool (*held)());
bool screen_held();

// The program's key reader (installed at start; tests install one over a headless console).
KeyReader& key_reader();
bool has_key_reader();
void install_key_reader(std::unique_ptr<KeyReader> reader);

}  // namespace vx
