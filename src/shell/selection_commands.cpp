// Selection and masks: the group forms, select and deselect all, invert, the entries
// shown by their marks, and the list's mask.
#include <algorithm>
#include <string>

#include "panels/mask.h"
#include "panels/selection.h"
#include "platform/screen.h"
#include "shell/command_registry.h"
#include "ui/input_dialogs.h"

namespace vx {

namespace {

// " ^Mask" asks in a box of this width for at most this many bytes.
constexpr int kMaskInputWidth = 20;
constexpr int kMaskInputMax = 80;

bool commander(const CommandContext& ctx) { return ctx.keys() == KeyLayout::Commander; }

// The forms: one left with Esc changed nothing and needs nothing redrawn (its window
// gives back what it covered).
Refresh select(CommandContext& ctx, const Command&, KeyCode) {
    return select_group(ctx.active(), ctx.memory().select, commander(ctx)) ? Refresh::Resort : Refresh::None;
}

Refresh inverse(CommandContext& ctx, const Command&, KeyCode) {
    return inverse_select(ctx.active(), ctx.memory().select, commander(ctx)) ? Refresh::Resort
                                                                             : Refresh::None;
}

Refresh deselect(CommandContext& ctx, const Command&, KeyCode) {
    return deselect_group(ctx.active()) ? Refresh::Redraw : Refresh::None;
}

Refresh invert(CommandContext& ctx, const Command&, KeyCode) {
    invert_selection(ctx.active());
    return Refresh::None;
}

Refresh select_all(CommandContext& ctx, const Command&, KeyCode) {
    Panel& p = ctx.active();
    clear_marks(p);
    select_matching(p, Mask(kAllFilesMask));
    return Refresh::None;
}

Refresh deselect_all(CommandContext& ctx, const Command&, KeyCode) {
    deselect_matching(ctx.active(), Mask(kAllFilesMask));
    return Refresh::None;
}

// ALT_U: the entries above the cursor keep their marks.
Refresh deselect_from_cursor(CommandContext& ctx, const Command&, KeyCode) {
    Panel& p = ctx.active();
    for (std::size_t i = static_cast<std::size_t>(std::max(p.cursor_index, 0)); i < p.entries.size(); ++i)
        p.entries[i].marks &= ~kMarkSelected;
    recount(p);
    return Refresh::None;
}

Refresh show_marked(CommandContext& ctx, const Command& c, KeyCode) {
    Panel& p = ctx.active();
    if (c.id == CommandId::ShowUnselected) remove_selected(p);
    else remove_unselected(p);
    place_cursor_at(p, 0);
    return Refresh::None;
}

// " ^Mask": the list shows only the files passing the mask; an empty answer shows all.
Refresh ask_mask(CommandContext& ctx, Panel& panel) {
    std::string text = panel.mask;
    const KeyCode key = inputBox(text, "Mask :", panel.x + 5, screen().rows() / 2, kMaskInputWidth,
                                 kMaskInputMax + 1);
    if (key != keys::Enter) return Refresh::None;
    panel.mask = text.empty() ? std::string(kAllFilesMask) : text;
    ctx.reread(panel);
    return Refresh::Redraw;
}

}  // namespace

void register_selection_commands(CommandRegistry& r) {
    using C = CommandId;
    r.add(C::Select, select);
    r.add(C::InverseSelect, inverse);
    r.add(C::DeselectGroup, deselect);
    r.add(C::InvertSelection, invert);
    r.add(C::SelectAll, select_all);
    r.add(C::DeselectAll, deselect_all);
    r.add(C::DeselectFromCursor, deselect_from_cursor);
    r.add(C::ShowUnselected, show_marked);
    r.add(C::ShowSelected, show_marked);
    r.add(C::Mask, [](CommandContext& ctx, const Command&, KeyCode) { return ask_mask(ctx, ctx.active()); });
    r.add(C::RightMask, [](CommandContext& ctx, const Command&, KeyCode) { return ask_mask(ctx, ctx.panel_at(1)); });
}

}  // namespace vx
