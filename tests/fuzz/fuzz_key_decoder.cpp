// libFuzzer target for the terminal key decoder. The input is a script of reads: each
// read takes its length, the time since the previous read and the query flag from the
// input, then its bytes. The decoder must never crash, must keep its buffered input
// bounded, must leave nothing waiting once every timer has run out, and must decode a
// read the same way when it arrives split into single bytes at the same instant.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using Clock = vx::KeyDecoder::Clock;

// Bytes a decoder may hold: an open paste and its tail, plus one unfinished sequence.
constexpr std::size_t kBufferBound = 2 * vx::KeyDecoder::kMaxPaste + 8192;

std::string describe(const vx::InputEvent& ev) {
    std::string s(1, static_cast<char>('0' + static_cast<int>(ev.type)));
    s += std::to_string(ev.key.value()) + "/" + std::to_string(ev.mouse.x) + "," +
         std::to_string(ev.mouse.y) + "/" + std::to_string(static_cast<int>(ev.mouse.button)) +
         (ev.mouse.press ? "p" : "r") + (ev.mouse.motion ? "m" : "") + "/" + ev.text;
    return s;
}

void drain(vx::KeyDecoder& d, Clock::time_point now, std::vector<std::string>& out, std::size_t& text) {
    while (auto ev = d.next(now)) {
        text += ev->text.size();
        if (ev->type == vx::InputEvent::Type::Key && ev->key.none()) std::abort();  // a key without a code
        out.push_back(describe(*ev));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto kind = static_cast<vx::TermKind>(in.ConsumeIntegralInRange<int>(0, 2));
    const unsigned char erase = in.ConsumeBool() ? 0x7F : 0x08;
    const auto esc_delay = std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(1, 600));

    vx::KeyDecoder whole(kind, erase, esc_delay), split(kind, erase, esc_delay);
    std::vector<std::string> got_whole, got_split;
    std::size_t fed = 0, text_whole = 0, text_split = 0;
    auto now = Clock::time_point{} + std::chrono::hours(1);

    while (in.remaining_bytes() > 0) {
        const std::size_t len = in.ConsumeIntegralInRange<std::size_t>(0, 64);
        now += std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(0, 3000));
        const bool query = in.ConsumeBool();
        const std::string bytes = in.ConsumeBytesAsString(len);
        fed += bytes.size();

        whole.set_query_outstanding(query);
        split.set_query_outstanding(query);
        whole.feed(bytes, now);
        for (const char b : bytes) split.feed(std::string_view(&b, 1), now);
        drain(whole, now, got_whole, text_whole);
        drain(split, now, got_split, text_split);

        if (whole.pending_bytes() > kBufferBound || split.pending_bytes() > kBufferBound) std::abort();
        if (const auto dl = whole.deadline(); dl && *dl <= now) std::abort();  // an expired timer left
    }

    const auto end = now + std::chrono::seconds(10);
    drain(whole, end, got_whole, text_whole);
    drain(split, end, got_split, text_split);
    if (whole.deadline() || whole.pending_bytes() != 0) std::abort();
    if (got_whole != got_split) std::abort();
    // Every event needs at least one byte, and a paste's text is made of bytes that came.
    if (got_whole.size() > fed || text_whole > fed) std::abort();
    return 0;
}
