// The menu bar engine: lays out the titles, opens their pulldowns by Enter, hotkey,
// Alt-letter or click, and walks between neighbouring pulldowns with Left and Right.
#include "ui/menu_bar.h"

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


// Cells a title takes on the bar: its caret takes none.
int shownWidth(std::string_view title) {
    return text::display_width(title) - (title.find('^') != std::string_view::npos ? 1 : 0);
}

class BarRun {
public:
    BarRun(MenuBar& bar, bool drawOnly)
        : bar_(bar),
          drawOnly_(drawOnly),
          count_(static_cast<int>(bar.pulldowns.size())),
          columns_(menuBarColumns(bar)) {}

    // The bar's pulldowns hang below their titles.
    void placePulldowns() {
        for (int i = 0; i < count_; ++i) {
            pulldown(i).x = bar_.x + columns_[static_cast<std::size_t>(i)] - 1;
            pulldown(i).y = bar_.y + 1;
        }
    }

    std::optional<int> titleFor(char letter) const {
        if (letter == 0) return std::nullopt;
        for (int i = 0; i < count_; ++i)
            if (menuHotkey(pulldown(i).title) == letter) return i;
        return std::nullopt;
    }

    bool open() {
        bar_.current = count_ > 0 ? (bar_.current % count_ + count_) % count_ : 0;
        const int width = bar_.width == 80 ? screen().columns() : bar_.width;
        screen().begin_hold(2);
        const std::uint8_t body = colour(ColorRole::Pulldown);
        if (openWindow(window_, bar_.x, bar_.y, width, 1, body, body, ClearOnOpen) != 0) {
            screen().end_hold(2);
            return false;
        }
        for (int i = 0; i < count_; ++i) drawTitle(i, i == bar_.current && !drawOnly_);
        if (screen().end_hold(2) == 0)
            screen().flush_window(window_->left, window_->top, window_->width, window_->height);
        return true;
    }

    // Reads keys on the bar until it is left.
    KeyCode loop() {
        for (;;) {
            drawTitle(bar_.current, true);
            installBarZones();
            if (const auto result = react(key_reader().get_key())) return *result;
        }
    }

    // A drawn-only bar stays on the screen without its highlight; a run bar goes away.
    void close(Window* before) {
        if (!drawOnly_) {
            destroyWindow(window_);
            return;
        }
        drawTitle(bar_.current, false);
        forgetWindow(window_);
        if (before) selectWindow(before);
    }

    // Runs the highlighted entry and its neighbours as the user walks with Left and
    // Right. Esc goes back to the bar when Enter opened the pulldown, and closes the
    // whole menu when a letter, a click or the initial key did.
    std::optional<KeyCode> openCurrent(bool byEnter) {
        for (;;) {
            Pulldown& p = pulldown(bar_.current);
            if (p.barAction) {
                if (p.barAction(p.barActionData) == AfterAction::CloseMenu) return KeyCode();
                selectWindow(window_.get());
                return std::nullopt;
            }
            const PulldownResult r = runPulldown(p);
            switch (r.outcome) {
                case MenuOutcome::Chosen:
                    return r.command;
                case MenuOutcome::Left:
                case MenuOutcome::Right:
                    move(r.outcome == MenuOutcome::Left ? -1 : +1);
                    if (pulldown(bar_.current).barAction) return std::nullopt;
                    break;
                case MenuOutcome::Escaped:
                case MenuOutcome::NotOpened:
                    if (byEnter) return std::nullopt;
                    return KeyCode();
            }
        }
    }

private:
    Pulldown& pulldown(int i) const { return *bar_.pulldowns[static_cast<std::size_t>(i)]; }

    void drawTitle(int i, bool highlighted) {
        const std::string& title = pulldown(i).title;
        drawMenuText(*window_, title, columns_[static_cast<std::size_t>(i)], 1, shownWidth(title),
                     highlighted);
    }

    void installBarZones() {
        clearDialogZones();
        auto& zones = dialogZones();
        const auto row = static_cast<unsigned>(window_->top);
        for (int i = 0; i < count_ && i < kDialogZones - 1; ++i) {
            const int x1 = window_->left + columns_[static_cast<std::size_t>(i)] - 1;
            const int x2 = x1 + shownWidth(pulldown(i).title) - 1;
            zones[static_cast<std::size_t>(i)] =
                MouseZone::classic(static_cast<unsigned>(x1), row, static_cast<unsigned>(x2), row,
                                   kZoneKeyBase + static_cast<std::uint32_t>(i), 0);
        }
        zones[static_cast<std::size_t>(std::min(count_, kDialogZones - 1))] =
            MouseZone::classic(0, 255, 0, 0, keys::Esc.value(), keys::Esc.value());
        installZones(zones);
    }

    void highlight(int i) {
        if (i == bar_.current) return;
        drawTitle(bar_.current, false);
        bar_.current = i;
        drawTitle(i, true);
    }

    void move(int dir) { highlight((bar_.current + dir + count_) % count_); }

    // nullopt: the bar stays active; otherwise the bar closes with this result.
    std::optional<KeyCode> react(KeyCode k) {
        if (k == keys::Enter) return openCurrent(true);
        if (k == keys::Esc || k.none()) return KeyCode();
        if (k == keys::Left || k == keys::Right) {
            move(k == keys::Left ? -1 : +1);
            return std::nullopt;
        }
        const std::uint32_t v = k.value();
        std::optional<int> title = titleFor(menuLetter(k));
        if (v >= kZoneKeyBase && v < kZoneKeyBase + static_cast<std::uint32_t>(count_))
            title = static_cast<int>(v - kZoneKeyBase);
        if (!title) return std::nullopt;
        highlight(*title);
        return openCurrent(false);
    }

    MenuBar& bar_;
    const bool drawOnly_;
    const int count_;
    const std::vector<int> columns_;
    WindowSlot window_;
};

}  // namespace

std::vector<int> menuBarColumns(const MenuBar& bar) {
    std::vector<int> columns;
    int column = 2;
    for (const Pulldown* p : bar.pulldowns) {
        columns.push_back(column);
        column += shownWidth(p->title) + 1;
    }
    return columns;
}

KeyCode runMenuBar(MenuBar& bar, bool drawOnly, KeyCode initialKey) {
    if (bar.pulldowns.empty()) return initialKey;
    BarRun run(bar, drawOnly);
    run.placePulldowns();

    // The main loop offers every key to the bar: only a title's Alt-letter opens it.
    std::optional<int> direct;
    if (initialKey && initialKey != kOpenMenuBar) {
        direct = run.titleFor(alt_letter(initialKey));
        if (!direct) return initialKey;
        bar.current = *direct;
    }

    Window* const before = currentWindow();
    if (!run.open()) return KeyCode();
    KeyCode result;
    if (direct) {
        const auto chosen = run.openCurrent(false);
        result = chosen ? *chosen : run.loop();
    } else if (!drawOnly || initialKey) {
        result = run.loop();
    }
    run.close(before);
    return result;
}

}  // namespace vx
