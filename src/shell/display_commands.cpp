// Display and sorting: the display forms of either list, the sort orders, the State
// window and the written file list.
#include <string_view>

#include "config/setup_file.h"
#include "panels/file_list_export.h"
#include "shell/command_registry.h"
#include "shell/panel_ops.h"

namespace vx {

namespace {

// The name ALT_Y writes the list to, in the panel's directory.
constexpr std::string_view kFileListName = "_FILES.LST";

// A new display form changes the columns: the screen is laid out again (table: Screen).
void set_display_form(Panel& panel, std::uint32_t form) {
    panel.display_flags = (panel.display_flags & ~kDisplayFormMask) | form;
}

}  // namespace

void register_display_commands(CommandRegistry& r) {
    using C = CommandId;
    r.add(C::NextDisplayMode, [](CommandContext& ctx, const Command&, KeyCode) {
        set_display_form(ctx.active(), next_display_form(ctx.active()));
        return Refresh::None;
    });
    r.add(C::DisplayActive, [](CommandContext& ctx, const Command& c, KeyCode) {
        set_display_form(ctx.active(), display_form_for(c.param));
        return Refresh::None;
    });
    r.add(C::DisplayRight, [](CommandContext& ctx, const Command& c, KeyCode) {
        set_display_form(ctx.panel_at(1), display_form_for(c.param));
        return Refresh::None;
    });
    // The sort menu sets the active list's order and the one new lists start with.
    r.add(C::SortActive, [](CommandContext& ctx, const Command& c, KeyCode) {
        setup().sortMode = static_cast<std::int16_t>(c.param);
        ctx.active().sort_mode = c.param;
        return Refresh::None;
    });
    // The right menu sorts the right list, which the active list's refresh would miss.
    r.add(C::SortRight, [](CommandContext& ctx, const Command& c, KeyCode) {
        ctx.panel_at(1).sort_mode = c.param;
        ctx.resort(ctx.panel_at(1));
        return Refresh::None;
    });
    // ALT_Q only flips the panel's flag; the State window follows at the next full drawing.
    r.add(C::StateWindow, [](CommandContext& ctx, const Command&, KeyCode) {
        ctx.active().display_flags ^= kDisplayStateInOther;
        return Refresh::None;
    });
    r.add(C::WriteFileList, [](CommandContext& ctx, const Command&, KeyCode) {
        write_file_list(ctx.active(), 0, kFileListName, ctx.view());
        return Refresh::None;
    });
}

}  // namespace vx
