// Drives for the panels and the drive screens. Every question that touches a drive goes
// through the drive table's probe, so a mount that does not answer costs at most the
// probe limit and shows "Drive not ready" instead of freezing Vormix.
#include "panels/drives_ui.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "panels/panel_view.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/format.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/dialog_zones.h"
#include "ui/message_box.h"

namespace vx {
namespace {

constexpr std::string_view kNotReadyMessage = "Drive not ready";
constexpr std::string_view kNotReadyLabel = "NOTREADY";

constexpr int kBarX = 1, kBarY = 2, kBarWidth = 52;
constexpr int kPickBlanks = 53;
constexpr int kInfoDirectoryWidth = 23;
constexpr int kInfoSizeWidth = 8;
constexpr std::string_view kInfoNotReadyDirectory = "        ";
constexpr std::string_view kInfoTitle = " Drive Information ";

std::unique_ptr<DriveTable>& table_slot() {
    static std::unique_ptr<DriveTable> table;
    return table;
}

// The newest free-space reading of each mount point. Probes write it from their helper
// threads, which may outlive the run's statics: the board is never destroyed.
struct FreeSpaceBoard {
    std::mutex mutex;
    std::map<std::string, fs::FreeSpace> newest;
};

FreeSpaceBoard& free_space_board() {
    static FreeSpaceBoard* board = new FreeSpaceBoard;
    return *board;
}

double free_bytes_of(std::uint64_t clusters, std::uint32_t sectors, std::uint32_t bytes) {
    return static_cast<double>(clusters) * sectors * bytes;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string current_path() {
    fs::Result<std::string> cwd = fs::current_directory();
    return cwd ? std::move(cwd.value) : std::string("/");
}

const Drive* drive_by_number(int drive) {
    if (drive == kCurrentDrive) return drive_table().drive_of(current_path());
    const char letter = drive_letter(drive);
    return letter ? drive_table().by_letter(letter) : nullptr;
}

bool mount_ready(const Drive& drive) {
    return drive_table().probe(drive.mount_point()).ready;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool has_drive_prefix(std::string_view path) {
    return path.size() >= 2 && drive_number(path[0]) != 0 && path[1] == ':';
}

// Returns whether the drive answered.
bool fill_drive_info(DriveInfo& info, const DriveStatus& s) {
    info = DriveInfo{};
    info.sectors_per_cluster = s.space.sectors_per_cluster;
    info.bytes_per_sector = s.space.bytes_per_sector;
    info.fs_kind = s.fs_kind;
    info.drive_type = s.drive_type;
    if (!s.ready) {
        info.label = kNotReadyLabel;
        return false;
    }
    info.total_clusters = s.space.total_clusters;
    info.free_clusters = s.space.free_clusters;
    info.label = s.label;
    return true;
}

// Where a path with a drive letter leads: the rest of the path counts from the drive's
// mount point when it starts with "/", else from the directory last shown on the drive.
std::string resolve_on_drive(const Drive& drive, std::string_view rest) {
    if (rest.starts_with('/')) return fs::full_path(drive.mount_point() + std::string(rest), "/");
    const std::string base = drive_table().directory_of(drive);
    return rest.empty() ? base : fs::full_path(rest, base);
}

// Text as it is, at an interior position of the current window (no hotkey marks: a
// path may hold a caret).
void put(int x, int y, std::string_view text) {
    const int cells = text::display_width(text);
    if (cells > 0) writeField(text, x, y, cells - 1, 0);
}

// printf's "%*s" counted in cells rather than bytes.
std::string right_aligned(std::string_view text, int cells) {
    const int pad = cells - text::display_width(text);
    return std::string(static_cast<std::size_t>(std::max(pad, 0)), ' ') + std::string(text);
}

void report_not_ready() {
    showMessage(kNotReadyMessage);
}

// Where a directory change leads. A letter no drive carries leads nowhere (empty path).
struct Target {
    std::string path;
    const Drive* drive = nullptr;
    bool remembered = false;  // the directory last shown on a drive, which may be gone
};

Target target_of(std::string& path) {
    Target t;
    if (!has_drive_prefix(path)) {
        t.path = fs::full_path(path);
        t.drive = drive_table().drive_of(t.path);
        return t;
    }
    path[0] = upper(path[0]);
    t.drive = drive_table().by_letter(path[0]);
    if (!t.drive) return t;
    const std::string_view rest = std::string_view(path).substr(2);
    t.remembered = rest.empty() || rest == "." || rest == "./";
    t.path = resolve_on_drive(*t.drive, rest);
    return t;
}

// The change itself. `reached` gets the directory that became current, as a logical
// path (links not resolved), which is what panels show and drives remember.
int change_to(std::string& path, std::string& reached) {
    if (path.empty()) return 1;
    Target t = target_of(path);
    if (t.path.empty()) return -1;
    if (t.drive && !mount_ready(*t.drive)) {
        report_not_ready();
        return 1;
    }
    fs::Status changed = fs::change_directory(t.path);
    if (!changed && t.remembered) {
        t.path = nearest_existing_parent(t.path);
        changed = fs::change_directory(t.path);
    }
    if (!changed) return -1;
    drive_table().remember_directory(t.path);
    reached = std::move(t.path);
    return 0;
}

std::string letters_text(const std::vector<const Drive*>& drives) {
    std::string text;
    for (const Drive* d : drives) {
        if (!text.empty()) text += ' ';
        text += d->letter;
    }
    return text;
}

std::string information_line(const Drive& drive) {
    DriveInfo info;
    const bool ready = fill_drive_info(info, drive_table().status(drive));
    const std::string free = format_size(static_cast<double>(info.free_bytes()), kInfoSizeWidth);
    const std::string total = format_size(static_cast<double>(info.total_bytes()), kInfoSizeWidth);
    const std::string directory =
        ready ? shortenLeft(drive_table().directory_of(drive), kInfoDirectoryWidth)
              : std::string(kInfoNotReadyDirectory);
    return sformat("[%c:],'%s',F:%10s,T:%10s,[%s]", drive.letter,
                   right_aligned(info.label, 12).c_str(), free.c_str(), total.c_str(),
                   directory.c_str());
}

// The pick's box and its mouse zones, both gone when the pick ends.
class PickBox {
public:
    ~PickBox() {
        if (zones_ && has_key_reader()) key_reader().clear_mouse_zones();
        closeInfoBox(slot_);
    }
    bool open(const std::vector<const Drive*>& drives) {
        if (openInfoBox(slot_, std::string(kPickBlanks, ' ')) != 0) return false;
        put(2, 1, letters_text(drives));
        installZones(drive_letter_zones(drives, slot_->left + 2, slot_->top + 1, false));
        zones_ = true;
        return true;
    }

private:
    WindowSlot slot_;
    bool zones_ = false;
};

// The letter a key of the drive pick names, 0 for a key the pick ignores.
char picked_letter(KeyCode key) {
    const std::optional<char32_t> c = key.typed_char();
    if (!c || *c > 0x7F) return 0;
    return drive_number(static_cast<char>(*c)) ? upper(static_cast<char>(*c)) : 0;
}

}  // namespace

// ---- The table -------------------------------------------------------------------------

DriveTable& drive_table() {
    std::unique_ptr<DriveTable>& table = table_slot();
    if (!table) {
        DriveTable::Options options;
        options.probe = recording_probe(probe_mount_point);
        table = std::make_unique<DriveTable>(std::move(options));
        table->refresh();
    }
    return *table;
}

void install_drive_table(std::unique_ptr<DriveTable> table) {
    table_slot() = std::move(table);
    FreeSpaceBoard& board = free_space_board();
    const std::lock_guard<std::mutex> lock(board.mutex);
    board.newest.clear();
}

ProbeFn recording_probe(ProbeFn probe) {
    return [probe = std::move(probe)](const std::string& mount_point) {
        ProbeResult r = probe(mount_point);
        if (r.ready) {
            FreeSpaceBoard& board = free_space_board();
            const std::lock_guard<std::mutex> lock(board.mutex);
            board.newest[mount_point] = r.space;
        }
        return r;
    };
}

double shown_free_bytes(const Panel& panel) {
    const DriveInfo& own = panel.drive_info;
    const double figure =
        free_bytes_of(own.free_clusters, own.sectors_per_cluster, own.bytes_per_sector);
    // A panel whose drive was not ready shows nothing; no table, no file system to share.
    if (own.total_clusters == 0 || !table_slot()) return figure;
    const Drive* drive = table_slot()->drive_of(panel.path);
    if (!drive) return figure;
    FreeSpaceBoard& board = free_space_board();
    const std::lock_guard<std::mutex> lock(board.mutex);
    const auto it = board.newest.find(drive->mount_point());
    if (it == board.newest.end()) return figure;
    const fs::FreeSpace& s = it->second;
    return free_bytes_of(s.free_clusters, s.sectors_per_cluster, s.bytes_per_sector);
}

int drive_number(char letter) {
    letter = upper(letter);
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

char drive_letter(int number) {
    return number >= 1 && number <= 26 ? static_cast<char>('A' + number - 1) : 0;
}

std::string drive_display_name(const Drive& drive, int width) {
    if (drive.letter) return std::string{drive.letter, ':'};
    return shortenLeft(drive.mount_point(), width);
}

// ---- Queries -----------------------------------------------------------------------------

bool query_drive(DriveInfo& info, const std::string& path) {
    const Drive* drive = drive_table().drive_of(path.empty() ? current_path() : path);
    if (!drive) {
        info = DriveInfo{};
        info.fs_kind = fs_kind({});
        info.label = kNotReadyLabel;
        return true;
    }
    return !fill_drive_info(info, drive_table().status(*drive));
}

bool refresh_current_drive(DriveInfo& info) {
    return query_drive(info);
}

int query_label(std::string& label, int drive) {
    label.clear();
    if (const Drive* d = drive_by_number(drive)) {
        const DriveStatus s = drive_table().status(*d);
        if (s.ready) label = s.label;
    }
    return current_drive();
}

bool drive_ready(int drive) {
    const Drive* d = drive == kCurrentDrive ? nullptr : drive_by_number(drive);
    return d && mount_ready(*d);
}

bool drive_exists(int drive) {
    const char letter = drive_letter(drive);
    return letter && drive_table().by_letter(letter);
}

int current_drive() {
    const Drive* d = drive_table().drive_of(current_path());
    return d ? drive_number(d->letter) : 0;
}

// ---- Changing directories ----------------------------------------------------------------

int set_drive(int drive) {
    const char letter = drive_letter(drive);
    if (!letter) return -1;
    std::string path{letter, ':', '.'};
    return change_directory(path);
}

int change_directory(std::string& path) {
    std::string reached;
    return change_to(path, reached);
}

int change_panel_directory(Panel& panel, std::string& path) {
    std::string reached;
    const int result = change_to(path, reached);
    if (result != 0) return result;
    panel.path = std::move(reached);
    const bool not_ready = query_drive(panel.drive_info, panel.path);
    panel.volume_label = not_ready ? std::string() : panel.drive_info.label;
    return 0;
}

bool rescue_panel_directory(Panel& panel) {
    const Drive* drive = drive_table().drive_of(panel.path);
    // A drive that does not answer is not known to be gone; looking would hang.
    if (drive && !mount_ready(*drive)) return false;
    if (is_directory(panel.path)) return false;
    std::string target = nearest_existing_parent(panel.path);
    return change_panel_directory(panel, target) == 0;
}

// ---- The drive screens -------------------------------------------------------------------

std::vector<MouseZone> drive_letter_zones(const std::vector<const Drive*>& drives, int x, int y,
                                          bool ctrl_keys) {
    std::vector<MouseZone> zones;
    for (const Drive* d : drives) {
        const std::uint32_t key =
            ctrl_keys ? keys::Ctrl(d->letter).value() : static_cast<std::uint32_t>(d->letter);
        MouseZone z;
        z.x1 = z.x2 = static_cast<std::uint16_t>(x);
        z.y1 = z.y2 = static_cast<std::uint16_t>(y);
        z.leftKey = z.rightKey = key;
        zones.push_back(z);
        x += 2;
    }
    zones.push_back(MouseZone::end());
    return zones;
}

int show_drive_bar(WindowSlot& slot) {
    drive_table().refresh();
    const std::vector<const Drive*> drives = drive_table().lettered();
    const std::uint8_t attr = colour(ColorRole::Question);
    if (openWindow(slot, kBarX, kBarY, kBarWidth, 1, attr, attr, ClearOnOpen) != 0) return -1;
    put(1, 1, "?" + letters_text(drives));
    // Interior column 2 of a frameless window is the window's second cell.
    installZones(drive_letter_zones(drives, slot->left + 1, slot->top, true));
    return 0;
}

int pick_drive() {
    drive_table().refresh();
    char letter = 0;
    {
        PickBox box;
        if (!box.open(drive_table().lettered())) return 1;
        while (!letter) {
            const KeyCode key = readAnswerKey();
            if (key == keys::Esc) return 1;
            letter = picked_letter(key);
        }
    }
    std::string path{letter, ':', '.', '/'};
    return change_directory(path);
}

void show_drive_information() {
    drive_table().refresh();
    std::vector<std::string> lines;
    for (const Drive* d : drive_table().lettered()) lines.push_back(information_line(*d));
    int width = static_cast<int>(kInfoTitle.size()) + 4;
    for (const std::string& line : lines) width = std::max(width, text::display_width(line) + 4);
    width = std::min(width, screen().columns());
    const int height = std::min(static_cast<int>(lines.size()) + 4, screen().rows() - 1);
    const std::uint8_t attr = colour(ColorRole::Message);
    WindowSlot slot;
    if (openWindow(slot, (screen().columns() - width) / 2 + 1, (screen().rows() - height) / 2 + 1,
                   width, height, attr, attr, ClearOnOpen | FrameDouble | Shadow,
                   kInfoTitle) != 0) {
        return;
    }
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < height - 4; ++i) {
        put(2, static_cast<int>(i) + 1, lines[i]);
    }
    put(2, height - 2, "Press any key !");
    readAnswerKey();
    destroyWindow(slot);
}

}  // namespace vx
