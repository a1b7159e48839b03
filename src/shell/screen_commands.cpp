// The panel screen's own commands: leaving, restarting, a further screen, the refresh
// and wake-up re-reads, and the arrangement of the lists.
#include "config/setup_file.h"
#include "shell/command_registry.h"
#include "shell/file_loop.h"
#include "ui/message_box.h"

namespace vx {

namespace {

// Esc: a nested screen ends at once; the outermost asks first when the user wants that.
Refresh quit(CommandContext& ctx, const Command&, KeyCode) {
    if (running_file_loops() == 1 && preference(Pref::ConfirmExit) != 0 &&
        askYesNo(1, " Exit Vormix ? ") != 'Y')
        return Refresh::None;
    ctx.leave(kOutcomeLeave);
    return Refresh::None;
}

// F3 (and the codes that do nothing else): both lists are read again in the sort order
// set for the program; a list sorted another way is sorted first (a refresh keeps the
// places of the entries it had).
Refresh refresh_lists(CommandContext& ctx, const Command&, KeyCode) {
    for (int i = 0; i < 2; ++i) {
        Panel* panel = ctx.list(i);
        if (!panel || panel->sort_mode == setup().sortMode) continue;
        panel->sort_mode = setup().sortMode;
        ctx.resort(*panel);
    }
    return Refresh::None;
}

// The wake-up re-read would replace a search result by the directory's listing: a find
// list stays as it is.
Refresh wake_up(CommandContext& ctx, const Command&, KeyCode) {
    for (int i = 0; i < 2; ++i) {
        if (const Panel* p = ctx.list(i); p && !p->source->allows(SourceAction::WakeUpReRead)) return Refresh::None;
    }
    return Refresh::BothPanels;
}

// F4: a further screen with fresh lists on the active list's directory.
Refresh next_file_list(CommandContext& ctx, const Command&, KeyCode) {
    return ctx.open_nested(ctx.active().path, ctx.two_lists() ? ctx.list(1)->path : "");
}

// COMMANDER: the lists go to the lower half of the screen or back, which needs a new
// screen; an archive panel stays as it is.
Refresh toggle_half_height(CommandContext& ctx, const Command&, KeyCode) {
    if (ctx.keys() != KeyLayout::Commander || !ctx.active().source->allows(SourceAction::HalfHeight))
        return Refresh::None;
    setup().halfHeightMode = setup().halfHeightMode ? 0 : 1;
    ctx.leave(kOutcomeRestart);
    return Refresh::None;
}

}  // namespace

void register_screen_commands(CommandRegistry& r) {
    using C = CommandId;
    r.add(C::Quit, quit);
    r.add(C::Restart, [](CommandContext& ctx, const Command&, KeyCode) {
        ctx.leave(kOutcomeRestart);
        return Refresh::None;
    });
    r.add(C::Nothing, refresh_lists);
    r.add(C::ShiftState, refresh_lists);
    r.add(C::Refresh, refresh_lists);
    r.add(C::WakeUp, wake_up);
    r.add(C::NextFileList, next_file_list);
    r.add(C::ToggleHalfHeight, toggle_half_height);
    r.add(C::NextLayout, [](CommandContext& ctx, const Command&, KeyCode) {
        ctx.next_layout();
        return Refresh::None;
    });
    r.add(C::ToggleTwoLists, [](CommandContext& ctx, const Command&, KeyCode) {
        ctx.next_layout();
        setup().startLayout = static_cast<std::int16_t>(ctx.layout());
        return Refresh::None;
    });
    r.add(C::SwapWindows, [](CommandContext& ctx, const Command&, KeyCode) {
        if (!ctx.two_lists()) return Refresh::None;
        ctx.swap_lists();
        return Refresh::Screen;
    });
}

}  // namespace vx
