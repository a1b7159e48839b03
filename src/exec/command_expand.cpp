/*
 * Turns a command template into the command line to run, filling in the file names of ExpandNames
 * and a parameter the user types once. Expander walks the template a single time, copying bytes
 * and tracking the shell quoting context, so each name it inserts is quoted for the context it
 * lands in. Expansion stops at the first failure: a name or the parameter that would reach
 * buffer_size, a result that is too long, or a cancelled prompt. expandCommand wraps this for the
 * screen, asking for the parameter in an input box and showing any error text in a message box.
 */
#include "exec/command_expand.h"

#include <algorithm>

#include "exec/shell_quote.h"
#include "platform/screen.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx::exec {

namespace {

// The mark is recognised anywhere, even inside quotes, and each occurrence inserts the same typed
// text.
constexpr std::string_view kParameterMark = "[ ]";

// The template is copied byte by byte; the quoting context it leaves is tracked from the
// template alone, so neither a name nor the typed parameter can move it.
class Expander {
public:
    Expander(const ExpandNames& names, std::size_t size, const ParameterAsk& ask)
        : names_(names), size_(size), ask_(ask) {}

    Expansion run(std::string_view command, bool append_name) {
        const bool placeholders = command.find('%') != std::string_view::npos;
        QuoteContext ctx = QuoteContext::Plain;
        std::size_t i = 0;
        while (i < command.size()) {
            if (command.substr(i).starts_with(kParameterMark)) {
                // On failure result_ already holds the error.
                if (!parameter()) return std::move(result_);
                i += kParameterMark.size();
                continue;
            }
            const char c = command[i];
            if (c == '%' && placeholders) {
                const char next = i + 1 < command.size() ? command[i + 1] : '\0';
                if (!placeholder(next, ctx)) return std::move(result_);
                // %%, %1 and %2 take their second character; any other stays in place.
                i += (next == '%' || next == '1' || next == '2') ? 2 : 1;
                continue;
            }
            out_ += c;
            // A backslash takes the next template byte with it, as the shell reads it.
            if (c == '\\' && ctx != QuoteContext::Single && i + 1 < command.size() &&
                command[i + 1] != '%' && !command.substr(i + 1).starts_with(kParameterMark)) {
                out_ += command[i + 1];
                i += 2;
                continue;
            }
            // Only template bytes move the context; inserted text is appended without updating it.
            ctx = quote_context_after(std::string_view(&c, 1), ctx);
            ++i;
        }
        // The name is appended only when the template has no %, quoted for the context the
        // template ends in.
        if (!placeholders && append_name) {
            const std::string name = shell_quote(names_.name, ctx);
            out_ += ' ';
            out_ += name;
        }
        // A result of exactly size_ bytes already fails; it is reported as Long2 once the
        // parameter was asked, and as Long1 otherwise.
        if (out_.size() >= size_) {
            fail(param_asked_ ? ExpandError::Long2 : ExpandError::Long1);
            return std::move(result_);
        }
        result_.command = std::move(out_);
        return std::move(result_);
    }

private:
    bool placeholder(char next, QuoteContext ctx) {
        std::string_view raw;
        bool name_part = true;
        switch (next) {
            case '%': raw = name_without_extension(names_.name); break;
            // %1 and %2 fall back to the file name when their directory is empty.
            case '1': raw = names_.first_dir.empty() ? names_.name : names_.first_dir; break;
            case '2': raw = names_.second_dir.empty() ? names_.name : names_.second_dir; break;
            default: raw = names_.name; name_part = false; break;
        }
        const std::string text = shell_quote(raw, ctx);
        if (out_.size() + text.size() >= size_) {
            // A lone % (the full name) gives Percent3; %%, %1 and %2 give Percent1 or Percent2,
            // depending on whether the file name has an extension.
            if (!name_part) fail(ExpandError::Percent3);
            else fail(has_extension(names_.name) ? ExpandError::Percent1 : ExpandError::Percent2);
            return false;
        }
        out_ += text;
        return true;
    }

    bool parameter() {
        // The prompt appears only at the first mark; later marks reuse the typed text, and an
        // empty typed text is kept.
        if (!param_asked_) {
            param_asked_ = true;
            KeyCode key;
            std::optional<std::string> typed;
            // Without an ask callback, typed stays empty and the expansion counts as cancelled,
            // with a default key.
            if (ask_) typed = ask_(key);
            if (!typed) {
                result_.error = ExpandError::Cancelled;
                result_.key = key;
                return false;
            }
            parameter_ = std::move(*typed);
        }
        if (out_.size() + parameter_.size() >= size_) {
            fail(ExpandError::Long2);
            return false;
        }
        out_ += parameter_;
        return true;
    }

    void fail(ExpandError e) {
        result_.error = e;
        result_.command.clear();
    }

    const ExpandNames& names_;
    std::size_t size_;
    const ParameterAsk& ask_;
    std::string out_;
    std::string parameter_;
    bool param_asked_ = false;
    Expansion result_;
};

}  // namespace

std::string_view expand_error_text(ExpandError error) {
    switch (error) {
        case ExpandError::Percent1: return "% ERROR 1";
        case ExpandError::Percent2: return "% ERROR 2";
        case ExpandError::Percent3: return "% ERROR 3";
        case ExpandError::Long1: return "LNG ERROR 1";
        case ExpandError::Long2: return "LNG ERROR 2 ";
        case ExpandError::None:
        case ExpandError::Cancelled: break;
    }
    return {};
}

std::string_view name_without_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 does not start an extension, so `.bashrc` stays whole, while `a.tar.gz`
    // gives `a.tar`.
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

bool has_extension(std::string_view name) {
    return name_without_extension(name).size() != name.size();
}

Expansion expand_command_text(std::string_view command, const ExpandNames& names, bool append_name,
                              std::size_t buffer_size, const ParameterAsk& ask_parameter) {
    Expander e(names, buffer_size, ask_parameter);
    return e.run(command, append_name);
}

int expandCommand(const ExpandNames& names, std::string& command, std::size_t buffer_size,
                  bool append_name) {
    // Places the 40-column input box 11 cells right of and below the current window's corner,
    // clamped onto the screen.
    const ParameterAsk ask = [buffer_size](KeyCode& key) -> std::optional<std::string> {
        int x = 11, y = 11;
        if (const Window* w = currentWindow()) {
            x = w->left + 11;
            y = w->top + 11;
        }
        const Screen& s = screen();
        // On an 80-column screen, x stays within 1..41.
        x = std::clamp(x, 1, std::max(1, s.columns() - 40 + 1));
        y = std::clamp(y, 1, std::max(1, s.rows() - 5 + 1));
        std::string text;
        key = inputBox(text, "Enter parameter  :", x, y, 40,
                       static_cast<int>(std::min<std::size_t>(buffer_size, 0x7fff)));
        // Any key other than Enter cancels, and that key is passed back.
        if (key != keys::Enter) return std::nullopt;
        return text;
    };
    Expansion e = expand_command_text(command, names, append_name, buffer_size, ask);
    // A cancel returns the key that closed the box, or 1 when there is none; an error shows its
    // text and returns 1; success stores the command and returns 0.
    if (e.error == ExpandError::Cancelled) return e.key.none() ? 1 : static_cast<int>(e.key.value());
    if (e.error != ExpandError::None) {
        showMessage(expand_error_text(e.error));
        return 1;
    }
    command = std::move(e.command);
    return 0;
}

}  // namespace vx::exec
