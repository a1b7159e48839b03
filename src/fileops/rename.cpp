// The rename engine (no name is ever replaced) and the panel's rename command.
#include "fileops/rename.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "fileops/delete_commands.h"
#include "platform/key_code.h"
#include "platform/screen.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr int kFieldWidth = 30;
constexpr int kMaxName = 261;  // 260 characters and the terminator

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// `to` differs from `from` only in the case of its last name and finds the same file: a
// file system that ignores case. Two hard links of one file differ in more than case.
bool case_change_only(const std::string& from, const std::string& to) {
    if (fs::parent_path(fs::full_path(from)) != fs::parent_path(fs::full_path(to))) return false;
    if (!equal_ignoring_case(fs::base_name(from), fs::base_name(to))) return false;
    struct stat a {
    }, b{};
    if (lstat(from.c_str(), &a) != 0 || lstat(to.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

fs::Status rename_no_replace(const std::string& from, const std::string& to) {
    const fs::Status st = fs::rename_noreplace(from, to);
    if (st.error == EEXIST && from != to && case_change_only(from, to)) {
        return fs::rename_file(from, to);
    }
    return st;
}

RenameOutcome rename_in_directory(const std::string& dir, const std::string& old_name,
                                  const std::string& typed) {
    RenameOutcome out;
    const std::string base = fs::full_path(dir);
    const std::string from = fs::full_path(old_name, base);
    out.target = fs::full_path(typed, base);
    out.new_name = fs::base_name(out.target);
    out.same_directory = fs::parent_path(out.target) == base;
    if (typed.empty() || out.new_name.empty()) {
        out.status = fs::Status{EINVAL};
        return out;
    }
    if (out.target == from) return out;  // the same name: nothing to do
    out.status = rename_no_replace(from, out.target);
    return out;
}

bool rename_entry(Panel& panel, std::size_t cursor) {
    if (!panel.source->allows(SourceAction::Rename)) return false;
    if (cursor >= panel.entries.size()) return false;
    const EntryNode& node = panel.entries[cursor];
    if (node.is_placeholder() || node.is_parent()) return false;
    const std::string old_name = node.name();

    const Window* w = currentWindow();
    const int top = w ? w->top + 1 : 1;
    const int y = std::max(1, std::min(top + 10, screen().rows() - 4));
    std::string typed = old_name;
    const KeyCode key = formatPromptBox(typed, 10, y, kFieldWidth, kMaxName, 16, 2,
                                        " Rename File : %-13s\n New Name    : ", old_name.c_str());
    if (key != keys::Enter) return false;

    const RenameOutcome r = rename_in_directory(panel.path, old_name, typed);
    if (!r.status) {
        showMessagef("Rename Error  %s -> %s ", old_name.c_str(), typed.c_str());
        return false;
    }
    if (r.target == fs::full_path(old_name, fs::full_path(panel.path))) return false;
    if (r.same_directory) {
        panel.entries[cursor].entry.name = r.new_name;
        return true;
    }
    remove_cursor_entry(panel, cursor);
    return true;
}

}  // namespace vx
