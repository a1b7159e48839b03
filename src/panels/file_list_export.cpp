// The list export: the file name question, then one line per entry in the panel's form.
// Names go out byte-exact; only the padding after them is counted in display cells.
#include "panels/file_list_export.h"

#include <sys/stat.h>

#include "platform/file_services.h"
#include "text/format.h"
#include "text/utf8.h"
#include "text/width.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"

namespace vx {

namespace {

constexpr int kPathInputMax = 4096;  // path inputs take up to 4095 bytes

// Like "%-*s", by display cells: never cut, only padded.
std::string padded(const std::string& text, int cells) {
    const int pad = cells - text::display_width(text);
    return pad > 0 ? text + std::string(static_cast<std::size_t>(pad), ' ') : text;
}

std::string entry_info(const Panel& panel, const EntryNode& node) {
    const std::string marker = text::encode(marker_char(node.marks));
    const std::string attributes = attribute_letters(node.entry.attributes);
    const bool dir_mark = shows_directory_mark(node);
    switch (display_form(panel)) {
        case kDisplayFull:
            return (dir_mark ? "   <DIR>"
                             : sformat("%10.0f", static_cast<double>(node.entry.size))) +
                   entry_date_time(node.entry, panel.layout == kLayoutSingle) + attributes + " " +
                   marker_text(node.marks);
        case kDisplayLong:
            return (dir_mark ? "   <DIR>"
                             : sformat("%8llu", static_cast<unsigned long long>(node.entry.size))) +
                   " " + attributes + " " + marker;
        default:
            return marker;
    }
}

}  // namespace

std::string drive_root_of(const std::string& path) {
    std::string root = fs::full_path(path);
    struct stat here {};
    if (::stat(root.c_str(), &here) != 0) return "/";
    while (root != "/") {
        const std::string parent = fs::parent_path(root);
        struct stat above {};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != here.st_dev) break;
        root = parent;
    }
    return root;
}

std::string file_list_text(const Panel& panel, std::size_t first, const ViewOptions& options) {
    const bool full_path = shows_full_path(panel);
    std::string out;
    for (std::size_t i = first; i < panel.entries.size(); ++i) {
        const EntryNode& node = panel.entries[i];
        if (node.is_placeholder()) continue;
        const std::string name =
            full_path ? entry_path(panel, node, options) : shown_name(panel, node.name());
        out += "\n" + padded(name, full_path ? 25 : 15) + "  " + entry_info(panel, node);
    }
    return out;
}

bool write_file_list(const Panel& panel, std::size_t first, std::string_view default_name,
                     const ViewOptions& options) {
    // The list goes into the panel's own directory unless the user names another place.
    std::string name = fs::join(panel.path, default_name);
    if (inputBox(name, " Filename : ", 20, 15, 45, kPathInputMax) != keys::Enter) return false;
    const std::string path = fs::full_path(name, panel.path);
    fs::Result<fs::File> file = fs::create_file(path);
    if (!file.ok()) {
        showMessagef("File open error %s \n", path.c_str());
        return false;
    }
    const std::string text = file_list_text(panel, first, options);
    const bool written =
        file.value.write(text.data(), text.size()) == static_cast<std::int64_t>(text.size());
    return file.value.close().ok() && written;
}

}  // namespace vx
