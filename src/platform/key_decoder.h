// KeyDecoder: turns the bytes a terminal sends into InputEvents (keys, mouse reports,
// focus changes, pastes and query replies). It never reads a clock itself: the caller
// passes the time with every call, so the Esc and paste timers are exact and testable.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input_event.h"
#include "platform/term_kind.h"

namespace vx {

namespace key_decoder_detail {
struct Paste {
    bool ended = false;          // an end marker has been seen
    bool tail_overflow = false;  // bytes after the end marker were dropped for the cap
    std::size_t matched = 0;     // bytes of an end marker seen so far
    std::string text;            // pasted bytes before the last end marker
    std::string tail;            // bytes after the last end marker
};
}  // namespace key_decoder_detail

class KeyDecoder {
public:
    using Clock = std::chrono::steady_clock;

    // How long `ESC [`, `ESC O` and other unfinished sequences wait for their rest.
    static constexpr std::chrono::milliseconds kSequenceWait{500};
    // A paste ends at its last end marker once the input has been quiet this long.
    static constexpr std::chrono::milliseconds kPasteQuiet{25};
    // A paste whose end marker never comes ends after this much silence.
    static constexpr std::chrono::milliseconds kPasteStall{2000};
    // Pasted bytes kept; the rest of a longer paste is dropped. Bytes that follow an end
    // marker are held apart (they may still turn out to be pasted) under the same cap.
    static constexpr std::size_t kMaxPaste = std::size_t(1) << 20;

    // `erase_byte` is the terminal's VERASE: that of 0x08/0x7F is Backspace, the other
    // CTRL_BS. `esc_delay` is how long a lone ESC waits before it is the Esc key.
    explicit KeyDecoder(TermKind kind = TermKind::Xterm, unsigned char erase_byte = 0x7F,
                        std::chrono::milliseconds esc_delay = std::chrono::milliseconds(25));

    // Bytes read from the terminal at `now`. Complete events become available at once.
    void feed(std::string_view bytes, Clock::time_point now);
    // The next event, in input order. Unfinished input whose deadline is at or before
    // `now` is decoded first (a lone ESC becomes Esc, a paste is closed).
    std::optional<InputEvent> next(Clock::time_point now);
    // When unfinished input must be looked at again (for the poll timeout); none when
    // nothing is waiting.
    std::optional<Clock::time_point> deadline() const;

    // While a query is outstanding, replies (DA1, DA2, cursor position, CSI 8 t, DCS,
    // OSC) are taken as Reply events; otherwise `CSI 1;2R` is SHIFT_F3 and DCS is ALT_P.
    void set_query_outstanding(bool on) { replies_ = on; }
    bool query_outstanding() const { return replies_; }

    // Forgets all pending input and events.
    void reset();
    // Bytes held for unfinished input: a half-read sequence and an open paste.
    std::size_t pending_bytes() const;

private:
    // An open bracketed paste. (Defined outside the class: clang cannot default-construct
    // a nested struct with member initializers inside std::optional of the enclosing one.)
    using Paste = key_decoder_detail::Paste;

    void pump(Clock::time_point arrival);
    void expire(Clock::time_point now);
    void resolve_partial();
    void take_paste(std::string_view bytes);
    void paste_store(std::string_view bytes);
    std::string close_paste();
    std::optional<Clock::time_point> partial_deadline() const;
    std::optional<Clock::time_point> paste_deadline() const;

    TermKind kind_;
    unsigned char erase_;
    std::chrono::milliseconds esc_delay_;
    bool replies_ = false;

    std::string in_;                                // undecoded bytes: one unfinished unit
    std::optional<Clock::time_point> partial_since_;
    Clock::time_point last_input_{};
    std::optional<Paste> paste_;
    std::deque<InputEvent> out_;
};

}  // namespace vx
