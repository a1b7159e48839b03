// The rename engine: no name is ever replaced.
#include "fileops/rename.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_services.h"

namespace vx {

namespace {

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

OpResult rename_no_replace(const std::string& from, const std::string& to) {
    fs::Status st = fs::rename_noreplace(from, to);
    if (st.error == EEXIST && from != to && case_change_only(from, to)) {
        st = fs::rename_file(from, to);
    }
    if (st.ok()) return {};
    return OpResult::failure(OpStep::rename, from, st.error);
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
        out.status = OpResult::failure(OpStep::rename, from, EINVAL);
        return out;
    }
    if (out.target == from) return out;  // the same name: nothing to do
    out.status = rename_no_replace(from, out.target);
    return out;
}

}  // namespace vx
