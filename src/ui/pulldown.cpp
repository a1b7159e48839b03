// The pulldown engine: draws a pulldown in its framed window, moves the highlight by
// keys, hotkeys, clicks and the wheel, and runs or hands back the chosen entry.
#include "ui/pulldown.h"

#include <algorithm>
#include <optional>

#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/dialog_zones.h"
#include "ui/window.h"

namespace vx {
namespace {

bool g_outsidePanels = false;

constexpr int kWheelLines = 3;

// The interior width: the widest entry text, carets counted, or minWidth.
int interiorWidth(const Pulldown& p) {
    int width = p.minWidth;
    for (const MenuItem& item : p.items) width = std::max(width, text::display_width(item.text));
    return width;
}

class PulldownRun {
public:
    explicit PulldownRun(Pulldown& p) : p_(p), count_(static_cast<int>(p.items.size())) {}

    PulldownResult run() {
        if (count_ == 0 || !open()) return {};
        std::optional<PulldownResult> result;
        while (!result) {
            prepareForKey();
            result = react(key_reader().get_key());
        }
        destroyWindow(window_);
        return *result;
    }

private:
    bool separatorAt(int i) const { return p_.items[static_cast<std::size_t>(i)].separator; }
    const MenuItem& item(int i) const { return p_.items[static_cast<std::size_t>(i)]; }

    bool open() {
        interior_ = interiorWidth(p_);
        p_.current = std::clamp(p_.current, 0, count_ - 1);
        if (separatorAt(p_.current)) p_.current = step(p_.current, +1, true);
        // A strong hold keeps the frame and the entries from reaching the terminal one
        // by one: the pulldown appears in one flush.
        screen().begin_hold(2);
        const std::string title = p_.showTitle ? withoutHotkeyMark(p_.title) : std::string();
        if (openWindow(window_, p_.x, p_.y, interior_ + 2, count_ + 2, colour(ColorRole::Pulldown),
                       colour(ColorRole::PulldownFrame), FrameSingle | Shadow | ClearOnOpen,
                       title) != 0) {
            screen().end_hold(2);
            return false;
        }
        // Near the right edge the window may have been cut back; entries follow it.
        interior_ = std::min(interior_, window_->width - 2);
        for (int i = 0; i < count_; ++i) drawEntry(i, i == p_.current);
        if (screen().end_hold(2) == 0) {
            const Window& w = *window_;
            screen().flush_window(w.left, w.top, w.width, w.height);
        }
        return true;
    }

    void drawEntry(int i, bool highlighted) {
        if (separatorAt(i)) {
            drawSeparator(window_.get(), 1, i + 1);
            return;
        }
        drawMenuText(*window_, item(i).text, 1, i + 1, interior_, highlighted);
    }

    void highlight(int i) {
        if (i == p_.current) return;
        drawEntry(p_.current, false);
        p_.current = i;
        drawEntry(i, true);
    }

    // The help topic and the click zones: one zone per entry row, and a catch-all
    // Esc so that a click anywhere else closes the pulldown.
    void prepareForKey() {
        window_->helpTopic = item(p_.current).helpTopic;
        clearDialogZones();
        auto& zones = dialogZones();
        const Window& w = *window_;
        for (int i = 0; i < count_; ++i) {
            const unsigned row = static_cast<unsigned>(w.top + 1 + i);
            zones[static_cast<std::size_t>(i)] =
                MouseZone::classic(static_cast<unsigned>(w.left + 1), row,
                                   static_cast<unsigned>(w.left + 1 + interior_), row,
                                   kZoneKeyBase + static_cast<std::uint32_t>(i), 0);
        }
        zones[static_cast<std::size_t>(count_)] =
            MouseZone::classic(0, 255, 0, 0, keys::Esc.value(), keys::Esc.value());
        installZones(zones);
    }

    // The entry one step away in `dir`, passing over separators. With `wrap` the ends
    // meet; without it the walk stops at the last entry that can be highlighted.
    int step(int from, int dir, bool wrap) const {
        int i = from;
        for (int n = 0; n < count_; ++n) {
            i += dir;
            if (i < 0 || i >= count_) {
                if (!wrap) return from;
                i = (i + count_) % count_;
            }
            if (!separatorAt(i)) return i;
        }
        return from;
    }

    int firstFrom(int i, int dir) const {
        for (; i >= 0 && i < count_; i += dir)
            if (!separatorAt(i)) return i;
        return p_.current;
    }

    std::optional<PulldownResult> choose(int i) {
        if (separatorAt(i)) return std::nullopt;
        highlight(i);
        const MenuItem& chosen = item(i);
        if (!chosen.action) return PulldownResult{MenuOutcome::Chosen, chosen.command};
        if (chosen.action(chosen.actionData) == AfterAction::CloseMenu)
            return PulldownResult{MenuOutcome::Chosen, KeyCode()};
        selectWindow(window_.get());
        return std::nullopt;
    }

    std::optional<PulldownResult> chooseHotkey(char letter) {
        for (int i = 0; i < count_; ++i)
            if (menuHotkey(item(i).text) == letter) return choose(i);
        return std::nullopt;
    }

    // Where a movement key takes the highlight; nullopt for any other key. The wheel
    // moves it three entries and stops at the ends.
    std::optional<int> moveTarget(KeyCode k) const {
        if (k == keys::Up) return step(p_.current, -1, true);
        if (k == keys::Down) return step(p_.current, +1, true);
        if (k == keys::Home) return firstFrom(0, +1);
        if (k == keys::End) return firstFrom(count_ - 1, -1);
        if (k != keys::WheelUp && k != keys::WheelDown) return std::nullopt;
        int i = p_.current;
        for (int n = 0; n < kWheelLines; ++n) i = step(i, k == keys::WheelUp ? -1 : +1, false);
        return i;
    }

    std::optional<PulldownResult> react(KeyCode k) {
        if (k == keys::Enter) return choose(p_.current);
        if (k == keys::Esc) return PulldownResult{MenuOutcome::Escaped, KeyCode()};
        if (const auto to = moveTarget(k)) {
            highlight(*to);
            return std::nullopt;
        }
        if (k == keys::Left || k == keys::Right) {
            if (g_outsidePanels) return std::nullopt;
            return PulldownResult{k == keys::Left ? MenuOutcome::Left : MenuOutcome::Right,
                                  KeyCode()};
        }
        const std::uint32_t v = k.value();
        if (v >= kZoneKeyBase && v < kZoneKeyBase + static_cast<std::uint32_t>(count_))
            return choose(static_cast<int>(v - kZoneKeyBase));
        if (const char letter = menuLetter(k)) return chooseHotkey(letter);
        return std::nullopt;
    }

    Pulldown& p_;
    const int count_;
    int interior_ = 0;
    WindowSlot window_;
};

}  // namespace

char menuLetter(KeyCode k) {
    const std::uint32_t v = k.value();
    if (v >= 'a' && v <= 'z') return static_cast<char>(v - 'a' + 'A');
    if (v >= 'A' && v <= 'Z') return static_cast<char>(v);
    return alt_letter(k);
}

void drawMenuText(Window& w, std::string_view text, int x, int y, int cells, bool highlighted) {
    // The field writer draws in the window colour; the highlight borrows it for one field.
    const std::uint8_t body = w.colour;
    if (highlighted) w.colour = colour(ColorRole::PulldownLine);
    // With the hotkey flag the field writer shows one cell less than the field holds.
    writeField(text, x, y, cells, FieldPad | FieldHotkey);
    w.colour = body;
}

char menuHotkey(std::string_view text) {
    const std::size_t caret = text.find('^');
    if (caret == std::string_view::npos || caret + 1 >= text.size()) return 0;
    return static_cast<char>(static_cast<unsigned char>(text[caret + 1]) & 0xDF);
}

std::string withoutHotkeyMark(std::string_view text) {
    std::string out(text);
    if (const std::size_t caret = out.find('^'); caret != std::string::npos) out.erase(caret, 1);
    return out;
}

PulldownResult runPulldown(Pulldown& p) {
    return PulldownRun(p).run();
}

UserMenuOutsidePanels::UserMenuOutsidePanels() : previous_(g_outsidePanels) {
    g_outsidePanels = true;
}
UserMenuOutsidePanels::~UserMenuOutsidePanels() {
    g_outsidePanels = previous_;
}

}  // namespace vx
