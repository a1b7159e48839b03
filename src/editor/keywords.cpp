// The keyword file reader, the built-in keyword text and the comment flags of lines.
#include "editor/keywords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "config/app_dirs.h"
#include "config/sibling_files.h"
#include "editor/edit_buffer.h"
#include "ui/message_box.h"

namespace vx::editor {

namespace {

// Short local names for the two comment bits of a line's flags; UpdateCommentFlags clears and sets
// just these bits, and comment_state_above looks only at them.
constexpr std::uint8_t kStartFlag = kLineCommentStart;
constexpr std::uint8_t kEndFlag = kLineCommentEnd;

// Files whose block comments are followed from line to line, and files whose keywords
// ignore case.
constexpr std::string_view kTrackedExtensions[] = {"c", "h", "cpp", "hpp", "cc", "cxx", "hxx", "hh"};
// Matched by in_list, which ignores case, so "RUN.BAT" also makes its keywords ignore case.
constexpr std::string_view kCaselessExtensions[] = {"bat", "cmd", "sys"};

unsigned char ascii_lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A lone '\r' counts as blank, and an empty view returns true, so empty lines and lines with only
// CR are skipped as blank.
bool only_blanks(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return is_blank(c) || c == '\r'; });
}

// The base name and the extension (after the base name's last dot; empty without one).
struct FileKey {
    std::string_view base, extension;
};

// Both views point into `file_name`, which must outlive the result; "src/x.tar.gz" gives base
// "x.tar.gz" and extension "gz", and ".bashrc" gives extension "bashrc".
FileKey file_key(std::string_view file_name) {
    FileKey k;
    const std::size_t slash = file_name.rfind('/');
    k.base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const std::size_t dot = k.base.rfind('.');
    if (dot != std::string_view::npos) k.extension = k.base.substr(dot + 1);
    return k;
}

// A section header must start with "F>" at the very first column; lines with leading blanks are
// not headers.
bool is_section_line(std::string_view line) {
    return line.size() >= 2 && line[0] == 'F' && line[1] == '>';
}

// A section line inside a section: its first ">" follows an "F".
bool ends_section(std::string_view line) {
    const std::size_t gt = line.find('>');
    return gt != std::string_view::npos && gt > 0 && line[gt - 1] == 'F';
}

// Splits `names` on blanks, commas, semicolons and CR; for "main.h" the token ".c.h" is tried as
// "c" and then "h", which matches, and a plain token such as "configure" or "Makefile" matches the
// whole base name or the extension.
bool section_serves(std::string_view names, const FileKey& key) {
    std::size_t i = 0;
    while (i < names.size()) {
        while (i < names.size() && (is_blank(names[i]) || names[i] == ',' || names[i] == ';' || names[i] == '\r'))
            ++i;
        std::size_t j = i;
        while (j < names.size() && !(is_blank(names[j]) || names[j] == ',' || names[j] == ';' || names[j] == '\r'))
            ++j;
        const std::string_view token = names.substr(i, j - i);
        i = j;
        if (token.empty()) continue;
        if (token[0] == '.') {
            // A list of extensions: ".c.h" or ".c".
            std::size_t a = 1;
            // The `<=` lets the last piece after the final dot be tested; a trailing dot gives an
            // empty piece, which is skipped.
            while (a <= token.size()) {
                std::size_t b = token.find('.', a);
                if (b == std::string_view::npos) b = token.size();
                const std::string_view ext = token.substr(a, b - a);
                if (!ext.empty() && !key.extension.empty() && equal_ignoring_case(ext, key.extension)) return true;
                a = b + 1;
            }
        } else if (equal_ignoring_case(token, key.base) ||
                   (!key.extension.empty() && equal_ignoring_case(token, key.extension))) {
            return true;
        }
    }
    return false;
}

// "keyword,code": false when the line holds no keyword.
bool parse_keyword_line(std::string_view line, Keyword& out) {
    std::size_t start = 0, p = 0;
    if (!line.empty() && line[0] == ',') {
        p = 1;
    } else {
        while (start < line.size() && is_blank(line[start])) ++start;
        p = start;
    }
    std::size_t end = p;
    while (end < line.size() && !is_blank(line[end]) && line[end] != ',') ++end;
    // An empty keyword is rejected, so every stored text has at least one byte, which index()
    // relies on when it reads text[0].
    if (end == start) return false;
    const std::size_t comma = line.find(',', end);
    if (comma == std::string_view::npos) return false;
    std::size_t d = comma + 1;
    while (d < line.size() && is_blank(line[d])) ++d;
    int code = 0;
    // Only the leading digits after the comma count: "x, 12ab" gives 12 and "x,ab" gives 0; the
    // cap keeps the sum from overflowing int.
    for (; d < line.size() && line[d] >= '0' && line[d] <= '9'; ++d) {
        code = code * 10 + (line[d] - '0');
        if (code > 100000) code = 100000;  // any large number is an ordinary keyword colour
    }
    out.text.assign(line.substr(start, end - start));
    out.code = code;
    return true;
}

bool in_list(std::string_view ext, std::span<const std::string_view> list) {
    if (ext.empty()) return false;
    return std::any_of(list.begin(), list.end(), [&](std::string_view e) { return equal_ignoring_case(e, ext); });
}

// Same format as the keyword file; parsed when no keyword file exists, and written out as that
// file by keyword_file_for_editing.
constexpr std::string_view kBuiltin =
    "F> .c .h .cpp .hpp .cc .cxx .hxx .hh .ino .inl\n"
    "/*,20\n"
    "*/,22\n"
    "//,21\n"
    "#include,2\n#define,2\n#undef,2\n#if,2\n#ifdef,2\n#ifndef,2\n#elif,2\n#else,2\n#endif,2\n"
    "#pragma,2\n#error,2\n#line,2\n"
    "if,3\nelse,3\nfor,3\nwhile,3\ndo,3\nswitch,3\ncase,3\ndefault,3\nbreak,3\ncontinue,3\n"
    "return,3\ngoto,3\ntry,3\ncatch,3\nthrow,3\nco_await,3\nco_return,3\nco_yield,3\n"
    "void,1\nchar,1\nshort,1\nint,1\nlong,1\nfloat,1\ndouble,1\nsigned,1\nunsigned,1\nbool,1\n"
    "auto,1\nconst,1\nconstexpr,1\nconsteval,1\nconstinit,1\nvolatile,1\nstatic,1\nextern,1\n"
    "inline,1\nregister,1\nstruct,1\nunion,1\nenum,1\ntypedef,1\nclass,1\nnamespace,1\n"
    "template,1\ntypename,1\nusing,1\npublic,1\nprivate,1\nprotected,1\nvirtual,1\noverride,1\n"
    "final,1\nfriend,1\nexplicit,1\nmutable,1\noperator,1\nnoexcept,1\nconcept,1\nrequires,1\n"
    "wchar_t,1\nchar8_t,1\nchar16_t,1\nchar32_t,1\nsize_t,1\n"
    "sizeof,0\nalignof,0\nalignas,0\ndecltype,0\nnew,0\ndelete,0\nthis,0\nstatic_cast,0\n"
    "dynamic_cast,0\nconst_cast,0\nreinterpret_cast,0\nstatic_assert,0\n"
    "true,5\nfalse,5\nnullptr,5\nNULL,5\n"
    "F> .sh .bash .zsh .ksh .bashrc .profile .bash_profile .bash_logout .zshrc configure\n"
    "#,21\n"
    "if,3\nthen,3\nelse,3\nelif,3\nfi,3\nfor,3\nwhile,3\nuntil,3\ndo,3\ndone,3\ncase,3\n"
    "esac,3\nin,3\nselect,3\nfunction,3\nreturn,3\nbreak,3\ncontinue,3\nexit,3\n"
    "local,1\nexport,1\nreadonly,1\ndeclare,1\ntypeset,1\nunset,1\nshift,1\nset,1\n"
    "source,2\neval,2\nexec,2\ntrap,2\nwait,2\nread,2\necho,2\nprintf,2\ntest,2\n"
    "true,5\nfalse,5\n"
    "F> .py .pyw .pyi SConstruct SConscript\n"
    "#,21\n"
    "if,3\nelif,3\nelse,3\nfor,3\nwhile,3\nbreak,3\ncontinue,3\nreturn,3\ntry,3\nexcept,3\n"
    "finally,3\nraise,3\nwith,3\nyield,3\npass,3\nmatch,3\ncase,3\nawait,3\nasync,3\n"
    "def,1\nclass,1\nlambda,1\nglobal,1\nnonlocal,1\ndel,1\n"
    "import,2\nfrom,2\nas,2\nassert,2\n"
    "and,0\nor,0\nnot,0\nin,0\nis,0\n"
    "True,5\nFalse,5\nNone,5\nself,4\n"
    "F> Makefile makefile GNUmakefile .mk .mak\n"
    "#,21\n"
    "ifeq,3\nifneq,3\nifdef,3\nifndef,3\nelse,3\nendif,3\n"
    "include,2\n-include,2\nsinclude,2\ndefine,2\nendef,2\nexport,2\nunexport,2\noverride,2\n"
    "vpath,2\n";

// Indexed once on first use, so delimiter_map already holds tab, CR and LF before any keyword
// load.
KeywordTable& table() {
    static KeywordTable t = [] {
        KeywordTable k;
        k.index();
        return k;
    }();
    return t;
}

// The whole file, or nothing when it cannot be read.
bool read_whole_file(const std::string& path, std::string& out, bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out.clear();
    char buf[65536];
    while (out.size() < kMaxKeywordFileBytes) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, kMaxKeywordFileBytes - out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// `dropped` counts keywords turned away at the kMaxKeywords limit; the message names only the
// limit.
void report_dropped(const KeywordTable& t) {
    if (t.dropped > 0) showMessagef("Maximum %d Keywords", static_cast<int>(kMaxKeywords));
}

}  // namespace

// Rebuilds both lookups from `delimiters`, `entries` and `ignore_case`, so it must run again after
// any of them change; by_first groups entry indices by first byte, lower-cased for caseless
// tables.
void KeywordTable::index() {
    delimiter_map.fill(false);
    for (char c : delimiters) delimiter_map[static_cast<unsigned char>(c)] = true;
    delimiter_map[static_cast<unsigned char>('\t')] = true;
    delimiter_map[static_cast<unsigned char>('\r')] = true;
    delimiter_map[static_cast<unsigned char>('\n')] = true;
    for (auto& v : by_first) v.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        unsigned char first = static_cast<unsigned char>(entries[i].text[0]);
        if (ignore_case) first = ascii_lower(first);
        by_first[first].push_back(static_cast<std::uint16_t>(i));
    }
}

// Skips lines until the first header that serves `file_name` and then collects keywords until the
// next header, so only that first section counts; for "x.py" the built-in text yields the ".py"
// section and stops at "F> Makefile".
KeywordTable parse_keywords(std::string_view file_text, std::string_view file_name) {
    KeywordTable t;
    const FileKey key = file_key(file_name);
    bool inside = false;
    std::size_t pos = 0;
    while (pos < file_text.size()) {
        std::size_t nl = file_text.find('\n', pos);
        if (nl == std::string_view::npos) nl = file_text.size();
        std::string_view line = file_text.substr(pos, nl - pos);
        pos = nl + 1;
        // Drops one trailing CR so CRLF keyword files parse like LF ones.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (only_blanks(line)) continue;
        if (!inside) {
            if (is_section_line(line) && section_serves(line.substr(2), key)) inside = true;
            continue;
        }
        if (ends_section(line)) break;
        Keyword k;
        if (!parse_keyword_line(line, k)) continue;
        // Too long keywords are dropped without being counted in `dropped`.
        if (k.text.size() > kMaxKeywordBytes) continue;
        if (t.entries.size() >= kMaxKeywords) {
            ++t.dropped;
            continue;
        }
        // A later line with the same code replaces the earlier string.
        switch (k.code) {
            case kCodeCommentStart: t.comment_start = k.text; break;
            case kCodeLineComment: t.line_comment = k.text; break;
            case kCodeCommentEnd: t.comment_end = k.text; break;
            default: break;
        }
        // Each one-character keyword, such as "#", also becomes a word delimiter once, up to
        // kMaxDelimiters of them.
        if (k.text.size() == 1 && t.delimiters.size() < kMaxDelimiters &&
            t.delimiters.find(k.text[0]) == std::string::npos)
            t.delimiters += k.text[0];
        t.entries.push_back(std::move(k));
    }
    // Tracking needs a listed extension and both a start and an end string, which also keeps the
    // searches in comment_flags from looking for an empty string.
    t.comment_tracking = in_list(key.extension, kTrackedExtensions) && !t.comment_start.empty() &&
                         !t.comment_end.empty();
    t.ignore_case = in_list(key.extension, kCaselessExtensions);
    t.index();
    return t;
}

std::string_view builtin_keyword_text() {
    return kBuiltin;
}

std::string keyword_file_name() {
    return siblingFileName(find_app_dirs(), SiblingFile::KeywordColours);
}

// lstat makes any existing entry, even a dangling symlink, count as present; the built-in text is
// written only when the path is absent, and an empty string is returned when another error occurs
// or the write fails.
std::string keyword_file_for_editing() {
    const std::string path = keyword_file_name();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return path;
    if (errno != ENOENT || !replaceFileContents(path, kBuiltin)) return {};
    return path;
}

const KeywordTable& keywords() {
    return table();
}

// A missing file falls back to the built-in text; an unreadable one leaves an empty table.
void LoadKeywords(std::string_view file_name) {
    std::string text;
    bool missing = false;
    if (read_whole_file(keyword_file_name(), text, missing)) {
        LoadKeywordsFrom(text, file_name);
    } else if (missing) {
        LoadKeywordsFrom(kBuiltin, file_name);
    } else {
        FreeKeywords();  // unreadable: no keywords, no message
        return;
    }
    report_dropped(table());
}

void LoadKeywordsFrom(std::string_view file_text, std::string_view file_name) {
    table() = parse_keywords(file_text, file_name);
}

void FreeKeywords() {
    // index() runs again so the emptied table still marks tab, CR and LF as delimiters and has
    // empty buckets.
    table() = KeywordTable{};
    table().index();
}

void reset_keywords() {
    FreeKeywords();
}

std::uint8_t comment_flags(std::string_view text, const KeywordTable& t) {
    if (!t.comment_tracking) return 0;
    std::uint8_t f = 0;
    if (text.find(t.comment_start) != std::string_view::npos) f |= kStartFlag;
    if (text.find(t.comment_end) != std::string_view::npos) f |= kEndFlag;
    return f;
}

bool comment_state_above(std::size_t n, const std::function<std::string_view(std::size_t)>& text_of,
                         const std::function<std::uint8_t(std::size_t)>& flags_of, const KeywordTable& t) {
    if (!t.comment_tracking) return false;
    for (std::size_t i = n; i-- > 1;) {
        const std::uint8_t f = flags_of(i) & (kStartFlag | kEndFlag);
        if (f == 0) continue;
        const std::string_view text = text_of(i);
        if (only_blanks(text)) continue;
        std::size_t from = 0;
        bool had_end = false;
        if (f & kEndFlag) {
            const std::size_t e = text.rfind(t.comment_end);
            if (e != std::string_view::npos) {
                from = e + t.comment_end.size();
                had_end = true;
            }
        }
        if (f & kStartFlag) {
            const std::size_t s = text.find(t.comment_start, from);
            if (s != std::string_view::npos) {
                const std::size_t lc = t.line_comment.empty() ? std::string_view::npos : text.find(t.line_comment);
                return !(lc != std::string_view::npos && lc < s);
            }
        }
        // A line whose bits are set but whose strings are not found settles nothing, and the walk
        // goes on to the line above.
        if (had_end) return false;
    }
    return false;
}

namespace {

// The buffer's own flags stand for "/*" and "*/".
bool buffer_flags_apply(const KeywordTable& t) {
    return t.comment_start == "/*" && t.comment_end == "*/";
}

}  // namespace

void UpdateCommentFlags(EditBuffer& buffer, std::size_t n) {
    const KeywordTable& t = keywords();
    if (!t.comment_tracking || n == 0 || n >= buffer.line_count()) return;
    const std::uint8_t keep = buffer.flags(n) & static_cast<std::uint8_t>(~(kStartFlag | kEndFlag));
    buffer.set_flags(n, keep | comment_flags(buffer.text(n), t));
}

bool CommentStateAbove(const EditBuffer& buffer, std::size_t n) {
    const KeywordTable& t = keywords();
    if (!t.comment_tracking) return false;
    const auto text_of = [&](std::size_t i) { return buffer.text(i); };
    if (buffer_flags_apply(t))
        return comment_state_above(n, text_of, [&](std::size_t i) { return buffer.flags(i); }, t);
    return comment_state_above(n, text_of, [&](std::size_t i) { return comment_flags(buffer.text(i), t); }, t);
}

}  // namespace vx::editor
