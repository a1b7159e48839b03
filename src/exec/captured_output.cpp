/*
 * Keeps the last kRememberedLines lines that commands printed, in one static buffer that all three
 * functions share. Bytes are split at LF, and a new line opens only when the first byte after an
 * LF arrives, so a trailing LF leaves no empty line behind.
 */
#include "exec/captured_output.h"

namespace vx::exec {

namespace {

struct Kept {
    std::deque<std::string> lines;
    bool open = false;  // the last line has no LF yet
};

Kept& kept() {
    static Kept k;
    return k;
}

}  // namespace

void remember_output(std::string_view bytes) {
    Kept& k = kept();
    for (const char c : bytes) {
        if (!k.open) {
            k.lines.emplace_back();
            k.open = true;
            // Dropping here keeps at most kRememberedLines lines, counting the new open line.
            if (k.lines.size() > kRememberedLines) k.lines.pop_front();
        }
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') k.open = false;
        else if (c == '\r') continue;
        else if (c == '\t') k.lines.back() += ' ';
        else if (u < 0x20 || u == 0x7F) k.lines.back() += '?';
        else k.lines.back() += c;
    }
}

const std::deque<std::string>& remembered_output() { return kept().lines; }

void forget_output() { kept() = Kept{}; }

}  // namespace vx::exec
