// Printing from the panels: "p" (and the menu entry) prints the file under the cursor
// after a question, ALT_P prints every selected file through the batch driver.
#include "fileops/print_file.h"
#include "shell/batch_driver.h"
#include "shell/command_registry.h"
#include "ui/message_box.h"

namespace vx {

namespace {

Refresh print_here(CommandContext& ctx, const Command&, KeyCode) {
    Panel& p = ctx.active();
    const EntryNode* node = p.cursor_node();
    // Directories are never printed.
    if (!node || node->is_placeholder() || node->is_directory()) return Refresh::None;
    if (askYesNof(1, "Print '%s' ? ", node->entry.name.c_str()) != 'Y') return Refresh::None;
    print_file(entry_path(p, *node));
    return Refresh::None;
}

Refresh print_selected(CommandContext& ctx, const Command&, KeyCode) {
    BatchOperation op;
    op.number = 14;
    op.verb = "Print ";
    op.directories = false;
    op.step = [](const std::string& path, EntryNode&, bool confirm, const BatchWindows&) {
        if (confirm && !askContinue()) return BatchStep::Stop;
        // A cancel stops only this file; the run goes on with the next one.
        print_file(path);
        return BatchStep::Done;
    };
    run_batch(ctx.active(), op);
    return Refresh::None;
}

}  // namespace

void register_print_commands(CommandRegistry& r) {
    r.add(CommandId::Print, print_here);
    r.add(CommandId::PrintSelected, print_selected);
}

}  // namespace vx
