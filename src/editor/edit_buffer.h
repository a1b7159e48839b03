// The editor's buffers: one EditBuffer per loaded file and the program's list of them.
//
// A buffer keeps the file's bytes as they were read, in one block, and indexes its lines
// with one 8-byte entry each. A line the user has not touched is written back byte for
// byte (its tabs, trailing blanks, NUL bytes, bytes that are not UTF-8 and its own line
// end); the form the editor shows and edits, text(n), is derived from those bytes when
// asked. Only lines the user replaced or inserted are kept as text of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace vx::editor {

inline constexpr std::uint8_t kLineCommentStart = 0x80;  // the text holds "/*"
inline constexpr std::uint8_t kLineCommentEnd = 0x40;    // the text holds "*/"
inline constexpr std::uint8_t kLineMarked = 0x02;        // the line belongs to the marked block

// The header line's text (line 0 of every buffer).
inline constexpr std::string_view kTopOfFileText =
    "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
    " TOP OF FILE "
    "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550 ";

// The longest line the line editor takes; longer lines are shown and saved whole.
inline constexpr std::size_t kMaxEditLine = 7999;

// The program-wide tab rules. " Change Tabs " on: a tab typed or loaded becomes blanks;
// off: a tab is kept as '\t' followed by blanks up to its stop. It starts on, follows the
// setting when the setup is applied, and a load that meets a tab switches it off for
// the rest of the run.
bool change_tabs();
void set_change_tabs(bool on);
// Puts the switch where the setup's " Change Tabs" setting says (when the setup is applied).
void follow_change_tabs_setting();
// The tab size in force: the setup's tab width when it is 1 to 29, else 4.
int tab_size();
// Back to the start of a run (tests).
void reset_editor_buffers_for_tests();

// The line end of a file: LF unless the file's first line ends with CR LF.
enum class LineEnd : std::uint8_t { Lf, CrLf };

// `raw` (one line's bytes without its line end) in the editor's form: each tab expanded
// to the next multiple of `tab_size` display columns ('\t' plus blanks when `keep_tabs`,
// blanks only otherwise), trailing blanks and tabs removed. Nothing else changes.
std::string display_form(std::string_view raw, bool keep_tabs, int tab_size);
// The reverse for a line the user edited: the blanks after each '\t' up to its stop are
// dropped, so the tab is written as one character again. No byte is cut.
std::string compress_tabs(std::string_view text, int tab_size);

// What the loader knew of the file when it read it (for the changed-on-disk check).
struct DiskIdentity {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    friend bool operator==(const DiskIdentity& a, const DiskIdentity& b) {
        return a.known == b.known && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
               a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
    }
};
DiskIdentity disk_identity(const struct stat& st);

namespace detail {
// The line entries in blocks of a few thousand, so that inserting or deleting a line
// moves one block's entries, not the whole file's, and loading never copies the index.
// A block keeps its entries in four bytes each while they fit (lines read from the file
// within 128 MiB of the block's first line, edited texts below 2^27, the three line
// flags), else in eight.
class LineIndex {
public:
    std::size_t size() const { return size_; }
    std::uint64_t operator[](std::size_t n) const;
    void set(std::size_t n, std::uint64_t e);
    void push_back(std::uint64_t e);
    void insert(std::size_t at, std::uint64_t e);
    void erase(std::size_t first, std::size_t end);  // [first, end)
    void truncate(std::size_t n);                    // keeps the first n entries

private:
    static constexpr std::size_t kBlock = 4096;
    struct Block {
        std::uint64_t base = 0;               // the offset packed entries count from
        std::vector<std::uint32_t> packed;    // while every entry fits in four bytes
        std::vector<std::uint64_t> wide;      // once one did not
        bool is_wide = false;
        std::size_t size() const { return is_wide ? wide.size() : packed.size(); }
    };
    std::size_t block_of(std::size_t n) const;
    void renumber(std::size_t from_block);
    static void put(Block& b, std::size_t i, std::uint64_t e, bool insert);
    static void widen(Block& b);

    std::vector<Block> blocks_;
    std::vector<std::size_t> starts_;  // the index of each block's first entry
    std::size_t size_ = 0;
    mutable std::size_t last_block_ = 0;  // where the last look-up landed
};
}  // namespace detail

class EditBuffer {
public:
    // An empty buffer: the header line only, LF line ends.
    EditBuffer();
    ~EditBuffer();
    EditBuffer(const EditBuffer&) = delete;
    EditBuffer& operator=(const EditBuffer&) = delete;

    // Replaces the lines with those of `bytes` (the whole of a file): lines end at LF,
    // the bytes after the last LF form the last line. Every other byte is line content.
    // The tab rules in force are applied to the text of the lines (see change_tabs).
    void load_bytes(std::string bytes);
    // Loading in steps: `append_bytes` adds data read from the file (the lines complete
    // so far are indexed at once), `finish_load` indexes the rest. A load stopped between
    // steps keeps the complete lines read so far and marks the buffer `partial`.
    void begin_load(std::size_t expected_size = 0);
    void append_bytes(const char* data, std::size_t n);
    void finish_load(bool complete);

    std::size_t line_count() const { return entries_.size(); }  // header included, >= 1
    // The line as the editor shows and edits it: the file's bytes without the line end,
    // tabs by the tab rules in force at the load, trailing blanks and tabs removed. The
    // view stays valid until the next change of this buffer or until 4,096 other lines
    // holding a tab have been asked for, whichever comes first.
    std::string_view text(std::size_t n) const;
    std::uint8_t flags(std::size_t n) const;
    void set_flags(std::size_t n, std::uint8_t flags);
    // True when line n is written from the file's bytes (untouched since the load).
    bool untouched(std::size_t n) const;
    // The bytes line n is written with, without its line end.
    std::string raw_bytes(std::size_t n) const;

    // Changes (each sets `modified`; the header is never changed, erased or marked).
    // A text equal to the line's current text keeps the line's own bytes.
    void replace(std::size_t n, std::string text);
    std::size_t insert_after(std::size_t n, std::string text);  // the new line's index
    // Inserts a copy of line `line` of `from` (which may be this buffer) that is written
    // with the source line's own bytes when they were untouched there. Not marked.
    std::size_t insert_copy_after(std::size_t n, const EditBuffer& from, std::size_t line);
    void erase(std::size_t first, std::size_t last);  // inclusive, first >= 1
    // insert/erase keep `current`, `block_first`, `block_last` on the same lines (an
    // erased current line: the next line, else the previous; an erased block end: the
    // block shrinks to what is left, none when nothing is).

    // Loading without copies: space for `n` more bytes at the end of the data, then the
    // count actually put there.
    char* load_space(std::size_t n);
    void commit_bytes(std::size_t n);

    // The bytes the buffer is saved as, handed to `sink` in order. `stable` says the piece
    // points into the buffer's data and stays valid until the next change; otherwise it
    // is valid only during the call. Lines end with their own line end when they were read
    // with one, else with the file's; the last line ends as the file's last line did (a new
    // file's with a line end). A false from `sink` stops the walk (the result is false).
    using PieceSink = bool (*)(void* context, const char* data, std::size_t size, bool stable);
    bool write_pieces(PieceSink sink, void* context) const;
    std::string saved_bytes() const;  // all of them in one string (tests, small files)
    // The same for lines first..last (inclusive); with `end_every_line` the last of them
    // ends with a line end too, whatever the file's last line did.
    bool write_lines(std::size_t first, std::size_t last, PieceSink sink, void* context,
                     bool end_every_line = false) const;

    std::string name;  // full path ("" for a buffer without a name)
    bool modified = false;
    bool reselected = false;
    std::size_t current = 1;   // the cursor's line
    int cursorColumn = 0;      // display column in the text, 0-based
    int windowRow = 1;         // 1-based row of the window the cursor line is on
    int leftColumn = 0;        // first text column shown
    std::size_t block_first = 0, block_last = 0;  // 0 = no block
    long lineNumber = 0;       // line number of `current` at the last save (position file)

    LineEnd line_end = LineEnd::Lf;  // the line end of lines that have none of their own
    bool final_line_end = true;      // the last line is written with a line end
    bool partial = false;            // the load was stopped: the file holds more
    bool keep_tabs = true;           // tabs in the file's lines show as '\t' + blanks
    int load_tab_size = 4;           // the tab size the file's lines show with
    DiskIdentity disk;               // the file as it was at the load or the last save
    std::string disk_path;           // the file `disk` describes (a link's target)

private:
    struct Edited;
    std::uint64_t make_text_entry(std::string text);
    void lay_out_tabs(std::string& text) const;
    std::size_t insert_entry(std::size_t n, std::string bytes);  // stored as given
    void release(std::uint64_t entry);
    void index_data(std::size_t from, std::size_t to);
    std::string_view original_content(std::uint64_t entry) const;  // without the line end
    std::size_t original_end(std::uint64_t entry) const;           // past the LF, if any
    void adjust_after_insert(std::size_t at);
    void adjust_after_erase(std::size_t first, std::size_t last);

    char* data_ = nullptr;                // the file's bytes as read (mapped memory)
    std::size_t size_ = 0, capacity_ = 0;
    std::size_t line_start_ = 0;          // where the line being read starts
    std::size_t expected_ = 0;            // the file size the load expects
    mutable detail::LineIndex entries_;   // one per line (comment flags filled in lazily)
    std::vector<Edited> edited_;          // texts of lines the user changed
    std::vector<std::uint32_t> free_edited_;
    mutable std::vector<std::string> cache_;  // derived texts, a ring
    mutable std::size_t cache_next_ = 0;
};

// The list of edited files (one for the program), in load order.
class EditedFiles {
public:
    EditBuffer& append(std::unique_ptr<EditBuffer> buffer);
    void remove(EditBuffer& buffer);
    // The buffer of the file `full_path` names: names are compared exactly after both are
    // made absolute with their directory's links resolved (Linux names are case-sensitive).
    EditBuffer* find(std::string_view full_path);
    EditBuffer* next(EditBuffer& buffer);      // after the last comes the first
    EditBuffer* previous(EditBuffer& buffer);  // before the first the last
    EditBuffer* block_buffer();                // the first buffer with a block, else nullptr
    EditBuffer* at(std::size_t i) { return buffers_[i].get(); }
    std::size_t index_of(const EditBuffer& buffer) const;  // size() when not in the list
    std::size_t size() const { return buffers_.size(); }
    bool empty() const { return buffers_.empty(); }
    void clear() { buffers_.clear(); }

private:
    std::vector<std::unique_ptr<EditBuffer>> buffers_;
};
EditedFiles& edited_files();

// The name under which a file is kept in the list: absolute, "." and ".." resolved, the
// links of its directory resolved (the last component is kept as it is).
std::string edit_name(std::string_view path);

}  // namespace vx::editor
