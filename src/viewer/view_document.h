// The viewer's document: one file shown read-only as text or as a hex dump without
// loading it whole. It keeps one block of the file (at most 16 KiB) and re-reads blocks
// as the top moves; offsets are 64-bit. It formats the rows of a text area, moves the
// top by lines, pages and ends, and searches the whole file for a text. It draws
// nothing: the viewer screen, the quick view and the text search commands use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_units.h"

namespace vx::viewer {

// The numbers that shape the buffering (byte counts).
inline constexpr std::size_t kBlockLength = 15983;  // bytes read from the block offset
inline constexpr std::size_t kLineEndSlack = 400;   // more bytes up to the next CR or LF
inline constexpr std::uint64_t kStepBack = 8192;    // a re-read towards the start
inline constexpr std::size_t kEndBlock = kBlockLength + kLineEndSlack;  // read by End
inline constexpr std::uint64_t kMatchLead = 800;    // a far match is read 800 bytes ahead
inline constexpr int kLineLimit = 498;              // characters of a row without wrap

enum class Filter : std::uint8_t { None, Print, Ascii };

// Program-wide: they stay from one view to the next for the whole run.
struct ViewSettings {
    Filter filter = Filter::None;
    bool wrap = false;
    bool ignore_case = false;
    int tab_width = 8;
};
ViewSettings& view_settings();

// One row of the text area, ready to draw: the text after the horizontal offset, cut to
// the area's width (UTF-8; each invalid byte and control byte already turned into its
// code page 437 glyph, or "." with the print filter), and its width in columns.
struct ViewRow {
    std::string text;
    text::Column width{0};
};

// How a search ended.
enum class SearchOutcome : std::uint8_t { Found, NotFound, Cancelled, ReadError };
struct SearchResult {
    SearchOutcome outcome = SearchOutcome::NotFound;
    std::uint64_t offset = 0;  // the match's file offset when found
    int error = 0;             // errno of a read error
};
// Asked between search steps: bytes searched so far; true stops the search.
using SearchPoll = std::function<bool(std::uint64_t searched)>;

class ViewDocument {
public:
    // Opens `path` read-only. A special file (FIFO, device, socket) is refused without
    // being opened (EINVAL); `error` gets the errno of a failure.
    static std::unique_ptr<ViewDocument> open(const std::string& path, int& error);
    ~ViewDocument();
    ViewDocument(const ViewDocument&) = delete;
    ViewDocument& operator=(const ViewDocument&) = delete;

    std::uint64_t size() const;
    // The file offset of the top row ("Delta" in the status line).
    std::uint64_t delta() const;
    // The first block read held a NUL byte: rows are drawn by their stored length.
    bool binary() const;
    bool hex() const;
    // h: hex on (the top moves back two bytes when the byte before it is CR or LF) or off.
    void set_hex(bool on);
    int horizontal_offset() const;
    void set_horizontal_offset(int columns);  // not below 0

    // The text area: `rows` rows of `width` columns (wrap uses the width). Call before
    // moving or formatting whenever the area changes.
    void set_area(int rows, int width);
    // The rows from the top, formatted with the settings in force.
    std::vector<ViewRow> rows() const;

    // Moves; each re-reads blocks as needed. A read failure keeps what the buffer holds
    // and is reported by last_read_error() (then cleared).
    void line_down();
    void line_up();
    void page_down();
    void page_up();
    void home();
    void end();
    int last_read_error();

    // Searches from file offset `from` to the end for `text` (ignoring case for every
    // UTF-8 letter when `ignore_case`); `poll` is asked between steps. Does not move.
    SearchResult search(std::string_view text, bool ignore_case, std::uint64_t from,
                        const SearchPoll& poll = {}) const;
    // Shows a match: the block around it, the top two lines above it.
    void show_offset(std::uint64_t offset);

    // The file changed size or time since it was read: read the current block again
    // (a shrunk file moves the top back inside it). True when it had changed.
    bool reload_if_changed();

private:
    ViewDocument() = default;
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace vx::viewer
