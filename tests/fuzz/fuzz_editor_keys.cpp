// libFuzzer target for the editor's screen: any file content under any sequence of
// editing keys, moves, block and file keys, both key layouts and screen sizes keeps
// every buffer's cursor on an existing line, inside the window and never inside a
// character, and the editor always ends once its files are closed.
//
// Input: byte 0 = number of keys, byte 1 = layout and screen size, then one byte per
// key (an index into the key table), then the file's content.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/setup_file.h"
#include "editor/edit_buffer.h"
#include "editor/editor_screen.h"
#include "editor/open_editor.h"
#include "platform/headless_console.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "shell/state_reset.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/modal_loop.h"
#include "ui/window.h"

namespace {

using namespace vx;

void check_at(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_editor_keys: check on line %d failed\n", line);
    std::abort();
}
#define check(ok) check_at((ok), __LINE__)

const std::string& scratch_file() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/vx-fuzz-editor-XXXXXX";
        const int fd = ::mkstemp(t.data());
        check(fd >= 0);
        ::close(fd);
        return t;
    }();
    return path;
}

constexpr KeyCode kCtrlHome{keys::kCtrl | 0x47}, kCtrlEnd{keys::kCtrl | 0x4F},
    kCtrlLeft{keys::kCtrl | 0x4B}, kCtrlRight{keys::kCtrl | 0x4D};

// The keys a run types: every editing and moving key, the block keys, the file list
// keys, the command line, and characters of one, two and no cells.
const KeyCode kKeys[] = {
    keys::Up, keys::Down, keys::Left, keys::Right, keys::PgUp, keys::PgDn, keys::Home,
    keys::End, kCtrlHome, kCtrlEnd, keys::Enter, keys::Esc, keys::Tab, keys::ShiftTab,
    keys::Backspace, keys::Del, keys::Ins, keys::CtrlBs, keys::Alt('j'), keys::Ctrl('t'),
    keys::Alt('l'), keys::Alt('u'), keys::Alt('c'), keys::Alt('m'), keys::Alt('d'),
    kCtrlLeft, kCtrlRight, keys::F(10), keys::ShiftF(10), keys::F(3), KeyCode('Y'),
    KeyCode('N'), KeyCode('a'), KeyCode(' '), KeyCode('1'), KeyCode('/'), KeyCode('\\'),
    KeyCode::unicode(U'\u4e2d'), KeyCode::unicode(U'\u00e9'), KeyCode::unicode(U'\u0301'),
    keys::Alt('k'), keys::Ctrl('f'), keys::Ctrl('w'), keys::Alt('g'), keys::F(9), keys::Ctrl('e'),
    KeyCode(kClickKey), KeyCode(kRightClickKey),
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

struct RanDry {};

// Every buffer's cursor: on a line, on a window row, at a character's first column.
void check_buffers(int text_rows) {
    editor::EditedFiles& files = editor::edited_files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const editor::EditBuffer& b = *files.at(i);
        check(b.current < b.line_count());
        check(b.windowRow >= 1 && b.windowRow <= std::max(text_rows, 1));
        check(static_cast<std::size_t>(b.windowRow) <= b.current + 1);
        check(b.cursorColumn >= 0 && b.leftColumn >= 0 && b.leftColumn <= b.cursorColumn);
        const std::string t(b.text(b.current));
        if (b.cursorColumn < text::display_width(t)) {
            const auto at = text::byte_of_column(t, text::Column(b.cursorColumn));
            check(text::column_of_byte(t, at).value() == b.cursorColumn);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t count = std::min<std::size_t>(data[0], size - 2);
    const std::uint8_t mode = data[1];
    const std::uint8_t* key_bytes = data + 2;
    const std::string content(reinterpret_cast<const char*>(key_bytes + count), size - 2 - count);
    const std::string& path = scratch_file();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        check(fd >= 0);
        check(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
        ::close(fd);
    }

    const int columns = (mode & 2) ? 100 : 80, rows = (mode & 4) ? 30 : 25;
    HeadlessConsole console(columns, rows);
    reset_screen_for_tests(&console);
    install_key_reader(std::make_unique<KeyReader>(console));
    reset_program_state();
    setup().keyLayout = (mode & 1) ? 1 : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (key_bytes[i] == 0xFF) {
            // A resize in the middle of the keys.
            console.set_size(columns + 20, rows + 5);
            continue;
        }
        const KeyCode k = kKeys[key_bytes[i] % kKeyCount];
        if (k.value() == kClickKey || k.value() == kRightClickKey) {
            char click[32];
            std::snprintf(click, sizeof click, "\x1b[<%d;%d;%dM", k.value() == kClickKey ? 0 : 2,
                          1 + key_bytes[i] % columns, 2 + key_bytes[i] % (rows - 2));
            console.push_bytes(click);
            continue;
        }
        console.push_key(k);
    }
    // Then every file is closed: Esc ends a box (or leaves the file in the COMMANDER
    // layout, Yes answering), F3 leaves it in either mode, Yes throws the changes away.
    for (int i = 0; i < 64; ++i) console.push_keys({keys::Esc, KeyCode('Y'), keys::F(3), KeyCode('Y')});
    console.set_dry_handler([] { throw RanDry{}; });
    set_key_wait_hook([&] { check_buffers(screen().rows() - 2); });
    bool ended = true;
    int loaded = 0;
    try {
        loaded = editor::open_editor(path, KeyCode(), false);
    } catch (const RanDry&) {
        ended = false;
    }
    set_key_wait_hook({});
    check(ended);
    // A load the user stopped (Esc while reading) runs no editor and keeps its buffer;
    // otherwise the editor ran until its last file was closed.
    check(loaded == editor::kLoadCancelled || editor::edited_files().empty());
    reset_program_state();
    install_key_reader(nullptr);
    reset_screen_for_tests(nullptr);
    return 0;
}
