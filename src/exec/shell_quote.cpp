/*
 * Writes names into shell command lines and tracks quoting. `shell_quote` picks its form from the
 * quote context the name will land in. `quote_context_after` works out that context by scanning
 * text the way a POSIX shell sees quotes, and the command list splitter and first-word scanner
 * call it one byte at a time.
 */
#include "exec/shell_quote.h"

namespace vx::exec {

namespace {

bool harmless(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '/' || c == '+' || c == '-';
}

bool all_harmless(std::string_view text) {
    for (const char c : text) {
        if (!harmless(static_cast<unsigned char>(c))) return false;
    }
    // Empty text is not harmless, so it comes out as '' and stays one argument.
    return !text.empty();
}

// The inside of a single-quoted word: a quote closes the word, an escaped quote follows
// and the word opens again.
void append_single_inside(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Example: it's becomes it'\''s, which, inside the template's own quotes, reads back as
        // it's.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
}

}  // namespace

std::string shell_quote(std::string_view text, QuoteContext context) {
    std::string out;
    out.reserve(text.size() + 2);
    switch (context) {
        case QuoteContext::Plain:
            if (all_harmless(text)) return std::string(text);
            out += '\'';
            append_single_inside(out, text);
            out += '\'';
            return out;
        case QuoteContext::Double:
            for (const char c : text) {
                // Example: a"$b becomes a\"\$b.
                if (c == '$' || c == '`' || c == '"' || c == '\\') out += '\\';
                out += c;
            }
            return out;
        case QuoteContext::Single:
            append_single_inside(out, text);
            return out;
    }
    return out;
}

QuoteContext quote_context_after(std::string_view text, QuoteContext context) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (context) {
            case QuoteContext::Plain:
                // The skip covers the escaped byte only within this call; a one-byte call cannot
                // see the next byte, so those callers step over it themselves.
                if (c == '\\') ++i;
                else if (c == '\'') context = QuoteContext::Single;
                else if (c == '"') context = QuoteContext::Double;
                break;
            case QuoteContext::Double:
                if (c == '\\') ++i;
                else if (c == '"') context = QuoteContext::Plain;
                break;
            case QuoteContext::Single:
                if (c == '\'') context = QuoteContext::Plain;
                break;
        }
    }
    return context;
}

}  // namespace vx::exec
