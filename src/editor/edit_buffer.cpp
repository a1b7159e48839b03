/*
 * Keeps an edited file as one mapped block of its bytes plus a line index whose entries point
 * either into that block or at an edited text, so a line costs a string only once it changes.
 * Loading runs begin_load, then append_bytes (or load_space, a write and commit_bytes) for each
 * chunk, then finish_load, and each chunk is scanned for LFs as it arrives. Reads work lazily:
 * text expands tabs into a ring of strings, and flags scans for comment marks once and stores them
 * in the entry. Edits keep cursor, block ends and marks in step, and saving streams runs of
 * untouched bytes and edited lines to a sink.
 */
#include "editor/edit_buffer.h"

#include <algorithm>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "config/setup_file.h"
#include "platform/file_services.h"
#include "text/tab_layout.h"
#include "text/utf8.h"
#include "text/width.h"

namespace vx::editor {

namespace {

// Starts on; index_data turns it off when loaded data holds a tab, follow_change_tabs_setting
// reloads it from the preferences, and begin_load gives each buffer keep_tabs as its inverse.
bool g_change_tabs = true;

// A line's entry: where its text is and its flags.
//   bits 0-47   the offset of the line's first byte in the data, or the index of its
//               edited text
//   bits 48-55  the flags byte
//   bit  56     the comment flags have been worked out
//   bit  63     the line has an edited text
constexpr std::uint64_t kEdited = std::uint64_t{1} << 63;
constexpr std::uint64_t kFlagsKnown = std::uint64_t{1} << 56;
constexpr int kFlagShift = 48;
// 48 bits of data offset or slot index, so a file's offsets must stay below 2^48.
constexpr std::uint64_t kWhere = (std::uint64_t{1} << 48) - 1;
constexpr std::uint64_t kFlagBits = std::uint64_t{0xFF} << kFlagShift;
constexpr std::uint8_t kCommentFlags = kLineCommentStart | kLineCommentEnd;
// Size of the ring text() fills with tab-expanded lines: a view it returns stays good until an
// edit clears the ring or 4,096 later expansions reuse its slot.
constexpr std::size_t kCacheSize = 4096;

std::uint64_t where(std::uint64_t e) { return e & kWhere; }
std::uint8_t flag_byte(std::uint64_t e) { return static_cast<std::uint8_t>((e >> kFlagShift) & 0xFF); }
std::uint64_t with_flags(std::uint64_t e, std::uint8_t f) {
    return (e & ~kFlagBits) | (std::uint64_t{f} << kFlagShift);
}

std::uint8_t comment_flags(std::string_view s) {
    std::uint8_t f = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == '/' && s[i + 1] == '*') f |= kLineCommentStart;
        if (s[i] == '*' && s[i + 1] == '/') f |= kLineCommentEnd;
        if (f == kCommentFlags) break;
    }
    return f;
}

// Trailing blanks and tabs removed.
std::string_view strip_trailing(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}


}  // namespace

bool change_tabs() { return g_change_tabs; }
void set_change_tabs(bool on) { g_change_tabs = on; }
void follow_change_tabs_setting() { g_change_tabs = preference(Pref::ChangeTabs) != 0; }

// A width outside 1-29, such as the 0 of a setup not yet loaded, gives 4.
int tab_size() {
    int t = setup().tabWidth;
    return (t >= 1 && t <= 29) ? t : 4;
}

void reset_editor_buffers_for_tests() {
    g_change_tabs = true;
    edited_files().clear();
}

// Trailing blanks are stripped after the expansion, so the padding of a tab at the end of a line
// goes too.
std::string display_form(std::string_view raw, bool keep_tabs, int tab_size) {
    if (tab_size < 1) tab_size = 4;
    if (raw.find('\t') == std::string_view::npos) return std::string(strip_trailing(raw));
    std::string out = text::expand_tabs(raw, keep_tabs, tab_size);
    out.resize(strip_trailing(out).size());
    return out;
}

// Undoes an expansion that kept the tabs: each tab counts one column, and the blanks after it up
// to its stop are its padding and are dropped. With tab size 4 and "a" one column wide, "a\t  b"
// becomes "a\tb"; a third blank stays, giving "a\t b".
std::string compress_tabs(std::string_view text, int tab_size) {
    if (tab_size < 1) tab_size = 4;
    if (text.find('\t') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    long column = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\t') {
            long stop = (column / tab_size + 1) * tab_size;
            out.push_back('\t');
            ++column;
            ++i;
            while (column < stop && i < text.size() && text[i] == ' ') {
                ++column;
                ++i;
            }
            // Blanks past the stop are the user's own: they stay.
            column = std::max(column, stop);
            continue;
        }
        std::size_t len = 1;
        column += text::layout_columns(text, i, len);
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

DiskIdentity disk_identity(const struct stat& st) {
    DiskIdentity d;
    d.known = true;
    d.dev = st.st_dev;
    d.ino = st.st_ino;
    d.size = st.st_size;
    d.mtime = st.st_mtim;
    return d;
}

// ---------------------------------------------------------------------------------------
// The line index

namespace detail {

// Tries the block of the last lookup first, then the last block starting at or before n: with
// starts_ {0, 100, 250}, n = 120 finds 250 at index 2 and takes block 1. n must be below the size.
std::size_t LineIndex::block_of(std::size_t n) const {
    std::size_t b = last_block_;
    if (b < blocks_.size() && n >= starts_[b] && n < starts_[b] + blocks_[b].size()) return b;
    // The last block whose start is at or before n.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), n);
    b = static_cast<std::size_t>(it - starts_.begin()) - 1;
    last_block_ = b;
    return b;
}

namespace {

// The four-byte form: bit 31 an edited text, bit 30 the flags are known, bits 27-29 the
// flags (comment start, comment end, marked), bits 0-26 the edited text's index or the
// line's offset from the block's base.
constexpr std::uint32_t kPackedEdited = 1u << 31, kPackedKnown = 1u << 30;
constexpr int kPackedFlagShift = 27;
constexpr std::uint64_t kPackedPayload = (std::uint64_t{1} << 27) - 1;
constexpr std::uint8_t kPackableFlags = kLineCommentStart | kLineCommentEnd | kLineMarked;

// Fails, and the caller widens the block, when the flags hold a bit other than the three, when a
// data offset lies below the base, or when the payload passes 2^27 - 1. With base 1,000,000 an
// offset of 1,000,050 packs as 50.
bool pack(std::uint64_t base, std::uint64_t e, std::uint32_t& code) {
    const std::uint8_t f = flag_byte(e);
    if (f & ~kPackableFlags) return false;
    std::uint64_t payload = where(e);
    if (!(e & kEdited)) {
        if (payload < base) return false;
        payload -= base;
    }
    if (payload > kPackedPayload) return false;
    const std::uint32_t f3 = ((f & kLineCommentStart) ? 1u : 0u) | ((f & kLineCommentEnd) ? 2u : 0u) |
                             ((f & kLineMarked) ? 4u : 0u);
    code = static_cast<std::uint32_t>(payload) | (f3 << kPackedFlagShift) | ((e & kEdited) ? kPackedEdited : 0u) |
           ((e & kFlagsKnown) ? kPackedKnown : 0u);
    return true;
}

std::uint64_t unpack(std::uint64_t base, std::uint32_t code) {
    const bool edited = (code & kPackedEdited) != 0;
    std::uint64_t e = code & kPackedPayload;
    if (!edited) e += base;
    const std::uint32_t f3 = (code >> kPackedFlagShift) & 7u;
    const std::uint8_t f = static_cast<std::uint8_t>(((f3 & 1u) ? kLineCommentStart : 0) | ((f3 & 2u) ? kLineCommentEnd : 0) |
                                                     ((f3 & 4u) ? kLineMarked : 0));
    e = with_flags(e, f);
    if (edited) e |= kEdited;
    if (code & kPackedKnown) e |= kFlagsKnown;
    return e;
}

}  // namespace

std::uint64_t LineIndex::operator[](std::size_t n) const {
    const std::size_t b = block_of(n);
    const Block& block = blocks_[b];
    const std::size_t i = n - starts_[b];
    return block.is_wide ? block.wide[i] : unpack(block.base, block.packed[i]);
}

// Every code is unpacked into a 64-bit entry at once; the swap with an empty vector frees the
// packed storage instead of only emptying it.
void LineIndex::widen(Block& b) {
    if (b.is_wide) return;
    b.wide.reserve(std::max(b.packed.size() + 1, kBlock));
    for (const std::uint32_t code : b.packed) b.wide.push_back(unpack(b.base, code));
    std::vector<std::uint32_t>().swap(b.packed);
    b.is_wide = true;
}

// Entry i of the block becomes e (or e is inserted before entry i).
void LineIndex::put(Block& b, std::size_t i, std::uint64_t e, bool insert) {
    std::uint32_t code = 0;
    // One entry that will not pack widens the whole block, which then costs eight bytes per line
    // instead of four.
    if (!b.is_wide && !pack(b.base, e, code)) widen(b);
    if (b.is_wide) {
        if (insert) b.wide.insert(b.wide.begin() + static_cast<std::ptrdiff_t>(i), e);
        else b.wide[i] = e;
    } else {
        if (insert) b.packed.insert(b.packed.begin() + static_cast<std::ptrdiff_t>(i), code);
        else b.packed[i] = code;
    }
}

void LineIndex::set(std::size_t n, std::uint64_t e) {
    const std::size_t b = block_of(n);
    put(blocks_[b], n - starts_[b], e, false);
}

void LineIndex::renumber(std::size_t from) {
    for (std::size_t b = from; b < blocks_.size(); ++b)
        starts_[b] = b == 0 ? 0 : starts_[b - 1] + blocks_[b - 1].size();
}

void LineIndex::push_back(std::uint64_t e) {
    // A new block's base is its first entry's data offset (0 for an edited text), so lines
    // appended later in file order pack as small forward distances.
    if (blocks_.empty() || blocks_.back().size() >= kBlock) {
        starts_.push_back(size_);
        blocks_.emplace_back();
        Block& b = blocks_.back();
        b.base = (e & kEdited) ? 0 : where(e);
        b.packed.reserve(kBlock);
    }
    Block& b = blocks_.back();
    put(b, b.size(), e, true);
    ++size_;
}

void LineIndex::insert(std::size_t at, std::uint64_t e) {
    if (at >= size_) {
        push_back(e);
        return;
    }
    std::size_t b = block_of(at);
    Block& block = blocks_[b];
    put(block, at - starts_[b], e, true);
    ++size_;
    // A block reaching twice kBlock is split in two; the tail keeps the base and form so its codes
    // stay valid unchanged, and its start, set to 0 here, is fixed by renumber.
    if (block.size() >= 2 * kBlock) {
        // Split in two halves; the tail keeps the form and the base.
        Block tail;
        tail.base = block.base;
        tail.is_wide = block.is_wide;
        if (block.is_wide) {
            tail.wide.assign(block.wide.begin() + static_cast<std::ptrdiff_t>(kBlock), block.wide.end());
            block.wide.resize(kBlock);
        } else {
            tail.packed.assign(block.packed.begin() + static_cast<std::ptrdiff_t>(kBlock), block.packed.end());
            block.packed.resize(kBlock);
        }
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(tail));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b + 1), 0);
    }
    renumber(b + 1);
}

// Removes [first, end), possibly across several blocks; last_block_ is reset at the end because
// block numbers have shifted.
void LineIndex::erase(std::size_t first, std::size_t end) {
    end = std::min(end, size_);
    if (first >= end) return;
    std::size_t b = block_of(first);
    const std::size_t from_block = b;
    std::size_t left = end - first;
    std::size_t offset = first - starts_[b];
    while (left > 0) {
        Block& block = blocks_[b];
        std::size_t n = std::min(left, block.size() - offset);
        const auto from = static_cast<std::ptrdiff_t>(offset), to = static_cast<std::ptrdiff_t>(offset + n);
        if (block.is_wide) block.wide.erase(block.wide.begin() + from, block.wide.begin() + to);
        else block.packed.erase(block.packed.begin() + from, block.packed.begin() + to);
        left -= n;
        size_ -= n;
        offset = 0;
        ++b;
    }
    // Empty blocks go (the first stays, so the index never loses its header block).
    std::size_t keep = from_block;
    for (std::size_t i = from_block; i < blocks_.size(); ++i) {
        if (blocks_[i].size() == 0 && i != 0) continue;
        if (keep != i) blocks_[keep] = std::move(blocks_[i]);
        ++keep;
    }
    blocks_.resize(keep);
    starts_.resize(keep);
    renumber(from_block);
    last_block_ = 0;
}

void LineIndex::truncate(std::size_t n) {
    if (n < size_) erase(n, size_);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// EditBuffer

struct EditBuffer::Edited {
    std::string bytes;
    bool raw = false;      // bytes are a line's content as in a file (text derived from it)
    std::int8_t end = -1;  // the line's own end: -1 none (the file's), 0 LF, 1 CR LF
};

EditBuffer::EditBuffer() { entries_.push_back(kEdited | kFlagsKnown | 0); edited_.push_back({}); }

namespace {

// The data block is mapped memory with large pages where the system has them: a file of
// hundreds of megabytes then takes a few hundred page faults instead of a quarter million.
char* map_block(std::size_t size) {
    // A failure becomes std::bad_alloc, the exception insert_copies catches; the huge-page advice
    // is only a hint.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(p);
}

void unmap_block(char* p, std::size_t size) {
    if (p) ::munmap(p, size);
}

}  // namespace

EditBuffer::~EditBuffer() { unmap_block(data_, capacity_); }

// Grows to at least 1.5 times the capacity and to at least the expected size: capacity 100, size
// 90 and n 30 give max(120, 150) = 150. mremap may move the block, so views into the data taken
// before become invalid.
char* EditBuffer::load_space(std::size_t n) {
    if (capacity_ - size_ < n) {
        std::size_t want = std::max(size_ + n, capacity_ + capacity_ / 2);
        want = std::max(want, expected_);
        void* p;
        if (!data_) {
            p = map_block(want);
        } else {
            p = ::mremap(data_, capacity_, want, MREMAP_MAYMOVE);
            if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
            ::madvise(p, want, MADV_HUGEPAGE);
#endif
        }
        data_ = static_cast<char*>(p);
        capacity_ = want;
    }
    return data_ + size_;
}

// The caller writes into the space load_space returned, then commits; the new bytes are indexed at
// once.
void EditBuffer::commit_bytes(std::size_t n) {
    std::size_t from = size_;
    size_ += n;
    index_data(from, size_);
}

void EditBuffer::begin_load(std::size_t expected_size) {
    entries_.truncate(1);
    edited_.resize(1);
    free_edited_.clear();
    cache_.clear();
    cache_next_ = 0;
    unmap_block(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    line_start_ = 0;
    expected_ = expected_size;
    current = 1;
    block_first = block_last = 0;
    partial = false;
    line_end = LineEnd::Lf;
    final_line_end = true;
    // The tab rules are fixed per load, so a later change of the switch or of tabWidth does not
    // change how this buffer lays out its lines.
    keep_tabs = !g_change_tabs;
    load_tab_size = tab_size();
    if (expected_size) {
        // Room for the whole file and the read that finds its end.
        load_space(expected_size + 65536);
    }
}

// An entry is pushed for each LF found, holding the start of the line that LF ends; line_start_
// carries over between calls, so a line split across chunks gets one entry. The first LF sets the
// file's line end: chunks "ab" then "c\r\n" give one entry at 0 and CrLf.
void EditBuffer::index_data(std::size_t from, std::size_t to) {
    const char* p = data_ + from;
    const char* end = data_ + to;
    bool first_line = entries_.size() == 1;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lf) break;
        std::size_t at = static_cast<std::size_t>(lf - data_);
        if (first_line) {
            line_end = (at > line_start_ && data_[at - 1] == '\r') ? LineEnd::CrLf : LineEnd::Lf;
            first_line = false;
        }
        entries_.push_back(line_start_);
        line_start_ = at + 1;
        p = lf + 1;
    }
    // A tab in what was read turns the " Change Tabs " switch off for the run.
    if (g_change_tabs && std::memchr(data_ + from, '\t', to - from)) {
        g_change_tabs = false;
        keep_tabs = true;
    }
}

void EditBuffer::append_bytes(const char* data, std::size_t n) {
    if (n == 0) return;
    std::memcpy(load_space(n), data, n);
    commit_bytes(n);
}

void EditBuffer::finish_load(bool complete) {
    // A last line without an LF gets its entry here; partial marks a load that stopped before the
    // end of the file.
    if (line_start_ < size_) entries_.push_back(line_start_);
    final_line_end = size_ == 0 || data_[size_ - 1] == '\n';
    partial = !complete;
    line_start_ = size_;
}

void EditBuffer::load_bytes(std::string bytes) {
    begin_load(bytes.size());
    append_bytes(bytes.data(), bytes.size());
    finish_load(true);
}

// One past the line's LF, or the end of the data for a last line without one.
std::size_t EditBuffer::original_end(std::uint64_t e) const {
    std::size_t start = where(e);
    const void* lf = std::memchr(data_ + start, '\n', size_ - start);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data_) + 1 : size_;
}

std::string_view EditBuffer::original_content(std::uint64_t e) const {
    std::size_t start = where(e);
    std::size_t end = original_end(e);
    std::string_view s(data_ + start, end - start);
    if (!s.empty() && s.back() == '\n') {
        s.remove_suffix(1);
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    }
    return s;
}

// The header and lines out of range read as fixed text or empty. An edited text is returned as
// stored; original and raw lines lose trailing blanks and, when they hold tabs, are laid out in a
// ring slot.
std::string_view EditBuffer::text(std::size_t n) const {
    if (n >= entries_.size()) return {};
    if (n == 0) return kTopOfFileText;
    std::uint64_t e = entries_[n];
    std::string_view raw;
    if (e & kEdited) {
        const Edited& ed = edited_[where(e)];
        if (!ed.raw) return ed.bytes;
        raw = ed.bytes;
    } else {
        raw = original_content(e);
        // The last line of a file without a final LF: a CR there is its line end.
        if (!raw.empty() && raw.back() == '\r' && where(e) + raw.size() == size_) raw.remove_suffix(1);
    }
    if (raw.find('\t') == std::string_view::npos) return strip_trailing(raw);
    // The ring never grows past its reserved size, so its strings never move.
    if (cache_.capacity() < kCacheSize) cache_.reserve(kCacheSize);
    if (cache_.size() < kCacheSize) cache_.emplace_back();
    std::string& slot = cache_[cache_next_ % cache_.size()];
    cache_next_ = (cache_next_ + 1) % kCacheSize;
    slot = display_form(raw, keep_tabs, load_tab_size);
    return slot;
}

// Comment flags are worked out on the first request from the line's own bytes, keeping its other
// flags, and stored back with the known bit, so a line is scanned once until it changes.
std::uint8_t EditBuffer::flags(std::size_t n) const {
    if (n == 0 || n >= entries_.size()) return 0;
    std::uint64_t e = entries_[n];
    if (!(e & kFlagsKnown)) {
        std::uint8_t f = static_cast<std::uint8_t>(flag_byte(e) & ~kCommentFlags);
        f |= comment_flags((e & kEdited) ? std::string_view(edited_[where(e)].bytes) : original_content(e));
        e = with_flags(e, f) | kFlagsKnown;
        entries_.set(n, e);
    }
    return flag_byte(e);
}

void EditBuffer::set_flags(std::size_t n, std::uint8_t f) {
    if (n == 0 || n >= entries_.size()) return;
    entries_.set(n, with_flags(entries_[n], f) | kFlagsKnown);
}

bool EditBuffer::untouched(std::size_t n) const {
    if (n == 0 || n >= entries_.size()) return false;
    std::uint64_t e = entries_[n];
    return !(e & kEdited) || edited_[where(e)].raw;
}

// The line as it would be written, without its line end: original bytes, raw bytes, or the text
// with its tabs compressed again.
std::string EditBuffer::raw_bytes(std::size_t n) const {
    if (n == 0 || n >= entries_.size()) return {};
    std::uint64_t e = entries_[n];
    if (!(e & kEdited)) {
        std::string_view raw = original_content(e);
        return std::string(raw);
    }
    const Edited& ed = edited_[where(e)];
    return ed.raw ? ed.bytes : compress_tabs(ed.bytes, load_tab_size);
}

// Reuses a freed slot when there is one; the entry's flags are zero and not known, so flags()
// computes them on first request.
std::uint64_t EditBuffer::make_text_entry(std::string t) {
    std::uint32_t slot;
    if (!free_edited_.empty()) {
        slot = free_edited_.back();
        free_edited_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(edited_.size());
        edited_.emplace_back();
    }
    edited_[slot] = Edited{std::move(t), false, -1};
    return kEdited | slot;
}

// A changed line with kept tabs is laid out again as it will be saved: each tab with the
// blanks up to its own stop, wherever the change moved it (trailing blanks stay: they
// show where typing goes on).
void EditBuffer::lay_out_tabs(std::string& t) const {
    if (keep_tabs && t.find('\t') != std::string::npos)
        t = text::expand_tabs(compress_tabs(t, load_tab_size), true, load_tab_size);
}

void EditBuffer::release(std::uint64_t e) {
    if (!(e & kEdited)) return;
    std::uint32_t slot = static_cast<std::uint32_t>(where(e));
    if (slot == 0) return;
    edited_[slot] = Edited{};
    free_edited_.push_back(slot);
}

void EditBuffer::replace(std::size_t n, std::string t) {
    if (n == 0 || n >= entries_.size()) return;
    modified = true;
    // modified is set even so; returning before the entry changes keeps an untouched line's own
    // bytes.
    if (t == text(n)) return;  // the line keeps its own bytes
    std::uint64_t old = entries_[n];
    // The line end is read before release wipes the old slot: an original line ending in LF gives
    // 0, in CR LF 1, and one without LF -1, the file's end on save; an edited line keeps its own.
    std::int8_t end = -1;
    if (!(old & kEdited)) {
        std::size_t stop = original_end(old);
        if (stop > where(old) && data_[stop - 1] == '\n')
            end = (stop - 1 > where(old) && data_[stop - 2] == '\r') ? 1 : 0;
    } else {
        end = edited_[where(old)].end;
    }
    // Only the mark survives; the comment flags are worked out again from the new text.
    std::uint8_t keep = flag_byte(old) & kLineMarked;
    release(old);
    cache_.clear();
    cache_next_ = 0;
    lay_out_tabs(t);
    std::uint64_t e = make_text_entry(std::move(t));
    edited_[where(e)].end = end;
    entries_.set(n, with_flags(e, keep));
}

void EditBuffer::adjust_after_insert(std::size_t at) {
    if (current >= at) ++current;
    if (block_first != 0) {
        bool inside = at > block_first && at <= block_last;
        if (block_first >= at) ++block_first;
        if (block_last >= at) ++block_last;
        if (inside) entries_.set(at, with_flags(entries_[at], flag_byte(entries_[at]) | kLineMarked));
    }
}

std::size_t EditBuffer::insert_after(std::size_t n, std::string t) {
    lay_out_tabs(t);
    return insert_entry(n, std::move(t));
}

std::size_t EditBuffer::insert_entry(std::size_t n, std::string t) {
    n = std::min(n, entries_.size() - 1);
    std::uint64_t e = make_text_entry(std::move(t));
    entries_.insert(n + 1, e);
    modified = true;
    cache_.clear();
    cache_next_ = 0;
    adjust_after_insert(n + 1);
    return n + 1;
}

std::size_t EditBuffer::insert_copy_after(std::size_t n, const EditBuffer& from, std::size_t line) {
    // The header or a line past the source's end is copied as an empty line.
    if (line == 0 || line >= from.line_count()) return insert_after(n, std::string());
    std::uint64_t src = from.entries_[line];
    std::string bytes;
    // Original lines and raw copies are copied as file bytes and stay raw, so they are saved
    // unchanged; an edited text is copied as it is stored.
    bool raw = true;
    if (!(src & kEdited)) {
        bytes = std::string(from.original_content(src));
    } else {
        const Edited& ed = from.edited_[where(src)];
        raw = ed.raw;
        bytes = ed.bytes;
    }
    // A line shown with other tab rules than this buffer's is copied as it shows.
    if (raw && (from.keep_tabs != keep_tabs || from.load_tab_size != load_tab_size) &&
        bytes.find('\t') != std::string::npos) {
        bytes = std::string(from.text(line));
        raw = false;
    }
    std::size_t at = raw ? insert_entry(n, std::move(bytes)) : insert_after(n, std::move(bytes));
    edited_[where(entries_[at])].raw = raw;
    return at;
}

// lines counts entries after the erase. A cursor inside the erased range goes to first, or to
// first - 1 when the range ran to the end: with 10 lines, erasing 8..10 moves a cursor on 9 to 7.
void EditBuffer::adjust_after_erase(std::size_t first, std::size_t last) {
    std::size_t count = last - first + 1;
    std::size_t lines = entries_.size();  // after the erase
    if (current > last) current -= count;
    else if (current >= first) current = first < lines ? first : first - 1;
    if (block_first != 0) {
        std::size_t bf = block_first, bl = block_last;
        // A block before the range stays and one after it moves up; an overlapping one keeps what
        // is left: block 3..9 less 5..6 becomes 3..7, while block 5..6 less 4..8 gives 4..3 and is
        // cleared.
        if (bl < first) return;
        if (bf > last) {
            block_first -= count;
            block_last -= count;
            return;
        }
        std::size_t nf = bf < first ? bf : first;
        std::size_t nl = bl > last ? bl - count : first - 1;
        if (nf == 0 || nf > nl || nf >= lines) block_first = block_last = 0;
        else {
            block_first = nf;
            block_last = nl;
        }
    }
}

void EditBuffer::erase(std::size_t first, std::size_t last) {
    if (first == 0) first = 1;
    if (last >= entries_.size()) last = entries_.size() - 1;
    if (first > last) return;
    for (std::size_t i = first; i <= last; ++i) release(entries_[i]);
    entries_.erase(first, last + 1);
    modified = true;
    cache_.clear();
    cache_next_ = 0;
    adjust_after_erase(first, last);
}

// ---------------------------------------------------------------------------------------
// Saving

bool EditBuffer::write_lines(std::size_t first, std::size_t last, PieceSink sink, void* ctx,
                             bool end_every_line) const {
    // The sink gets a context, a pointer, a length and a flag that is true for data bytes and line
    // ends and false for an edited text; a false from the sink stops the write and is returned.
    static constexpr char kCrLf[] = "\r\n";
    const char* file_end = line_end == LineEnd::CrLf ? kCrLf : kCrLf + 1;
    const std::size_t file_end_len = line_end == LineEnd::CrLf ? 2 : 1;
    last = std::min(last, entries_.size() - 1);
    const std::size_t final = entries_.size() - 1;
    // Untouched lines that follow each other in the data go out as one piece.
    std::size_t run_start = 0, run_end = 0;
    auto flush = [&]() -> bool {
        if (run_end > run_start && !sink(ctx, data_ + run_start, run_end - run_start, true)) return false;
        run_start = run_end = 0;
        return true;
    };
    std::string scratch;
    for (std::size_t i = std::max<std::size_t>(first, 1); i <= last; ++i) {
        // The file's last line is the only one that may go without an end, and only when the file
        // had none and end_every_line is off.
        const bool want_end = i != final || final_line_end || end_every_line;
        std::uint64_t e = entries_[i];
        // Untouched lines whose bytes lie back to back join one run: for the data "a\nb" without a
        // final LF, both lines go in one sink call of three bytes.
        if (!(e & kEdited)) {
            std::size_t start = where(e);
            std::size_t end = original_end(e);
            bool has_lf = end > start && data_[end - 1] == '\n';
            std::size_t stop = end;
            if (has_lf && !want_end) {
                stop = end - 1;
                if (stop > start && data_[stop - 1] == '\r') --stop;
            }
            const bool add_end = !has_lf && want_end;
            if (run_end > run_start && run_end == start) {
                run_end = stop;
            } else {
                if (!flush()) return false;
                run_start = start;
                run_end = stop;
            }
            // A trimmed line end or one to be added breaks the run, so the run is sent before
            // going on.
            if (stop != end || add_end) {
                if (!flush()) return false;
                if (add_end && !sink(ctx, file_end, file_end_len, true)) return false;
            }
            continue;
        }
        if (!flush()) return false;
        const Edited& ed = edited_[where(e)];
        if (final == 1 && i == 1 && !ed.raw && ed.bytes.empty() && size_ == 0 && !end_every_line) {
            // A new or empty file holding one empty line stays empty.
            continue;
        }
        std::string_view out;
        // Raw bytes and texts without tabs go as stored; other texts get their tabs compressed
        // again.
        if (ed.raw || ed.bytes.find('\t') == std::string::npos) {
            out = ed.bytes;
        } else {
            scratch = compress_tabs(ed.bytes, load_tab_size);
            out = scratch;
        }
        if (!out.empty() && !sink(ctx, out.data(), out.size(), false)) return false;
        if (want_end) {
            // A line's own end wins over the file's, so mixed line ends survive a save.
            if (ed.end == 0) {
                if (!sink(ctx, kCrLf + 1, 1, true)) return false;
            } else if (ed.end == 1) {
                if (!sink(ctx, kCrLf, 2, true)) return false;
            } else if (!sink(ctx, file_end, file_end_len, true)) {
                return false;
            }
        }
    }
    return flush();
}

bool EditBuffer::write_pieces(PieceSink sink, void* ctx) const {
    return write_lines(1, entries_.size() - 1, sink, ctx);
}

std::string EditBuffer::saved_bytes() const {
    std::string out;
    write_pieces(
        [](void* c, const char* d, std::size_t n, bool) {
            static_cast<std::string*>(c)->append(d, n);
            return true;
        },
        &out);
    return out;
}

// ---------------------------------------------------------------------------------------
// The list of edited files

EditBuffer& EditedFiles::append(std::unique_ptr<EditBuffer> buffer) {
    buffers_.push_back(std::move(buffer));
    return *buffers_.back();
}

// The list's size means not found, and next and previous turn that into the first or last buffer.
std::size_t EditedFiles::index_of(const EditBuffer& buffer) const {
    for (std::size_t i = 0; i < buffers_.size(); ++i)
        if (buffers_[i].get() == &buffer) return i;
    return buffers_.size();
}

void EditedFiles::remove(EditBuffer& buffer) {
    std::size_t i = index_of(buffer);
    if (i < buffers_.size()) buffers_.erase(buffers_.begin() + static_cast<std::ptrdiff_t>(i));
}

EditBuffer* EditedFiles::find(std::string_view full_path) {
    if (full_path.empty()) return nullptr;
    std::string wanted = edit_name(full_path);
    for (auto& b : buffers_)
        if (!b->name.empty() && (b->name == wanted || edit_name(b->name) == wanted)) return b.get();
    return nullptr;
}

EditBuffer* EditedFiles::next(EditBuffer& buffer) {
    if (buffers_.empty()) return nullptr;
    std::size_t i = index_of(buffer);
    if (i >= buffers_.size()) return buffers_.front().get();
    return buffers_[(i + 1) % buffers_.size()].get();
}

EditBuffer* EditedFiles::previous(EditBuffer& buffer) {
    if (buffers_.empty()) return nullptr;
    std::size_t i = index_of(buffer);
    if (i >= buffers_.size()) return buffers_.back().get();
    return buffers_[(i + buffers_.size() - 1) % buffers_.size()].get();
}

EditBuffer* EditedFiles::block_buffer() {
    for (auto& b : buffers_)
        if (b->block_first != 0 || b->block_last != 0) return b.get();
    return nullptr;
}

EditedFiles& edited_files() {
    static EditedFiles files;
    return files;
}

// Only the directory goes through real_path, so links in the directory are resolved while the
// file's own name is kept; when the directory cannot be resolved, the full path is returned as it
// is.
std::string edit_name(std::string_view path) {
    if (path.empty()) return {};
    std::string full = fs::full_path(path);
    if (full == "/") return full;
    std::string dir = fs::parent_path(full);
    auto real = fs::real_path(dir);
    if (!real.ok()) return full;
    return fs::join(real.value, fs::base_name(full));
}

}  // namespace vx::editor
