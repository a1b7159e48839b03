// Start options: the command line's option words, start directories and file argument,
// the screen size rule, the setup file's place and the OS text.
#include "shell/start_options.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace vx {

namespace {

// How the text after an option word must look for the word to apply: Exact wants nothing left,
// Number wants one or more ASCII digits, and Path wants anything non-empty.
enum class Match { Exact, Number, Path };

// A recognised option word. apply gets the options to change and the remainder of the argument
// after the word, which is always empty for Exact words.
struct OptionWord {
    std::string_view word;
    Match match;
    void (*apply)(StartOptions&, const std::string& rest);
};

// Builds the value digit by digit and returns 99999 as soon as the running value passes it. With
// "/Z123456", v is 12345 after five digits and 123456 after the sixth, so the result is 99999.
int to_int(const std::string& digits) {
    // Digits only (checked by the caller); clamp absurd values instead of overflowing.
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        if (v > 99999) return 99999;
    }
    return static_cast<int>(v);
}

// The option words in the order they are tested: "/VXT" before "/VX", "/FS" and
// "/FDEB" before "/S".
const OptionWord kWords[] = {
    {"/WIN", Match::Exact, [](StartOptions&, const std::string&) {}},
    {"/LFN", Match::Exact, [](StartOptions&, const std::string&) {}},
    {"/ASC", Match::Exact, [](StartOptions& o, const std::string&) { o.ascii_frames = true; }},
    {"/DEB", Match::Exact, [](StartOptions&, const std::string&) {}},
    {"/FS", Match::Exact, [](StartOptions& o, const std::string&) { o.dir_diagnostics = true; }},
    {"/TST", Match::Exact, [](StartOptions& o, const std::string&) { o.key_log = true; }},
    {"/MEN", Match::Exact, [](StartOptions& o, const std::string&) { o.user_menu_first = true; }},
    {"/VXT", Match::Number, [](StartOptions& o, const std::string& r) { o.trace = to_int(r); }},
    {"/VX", Match::Exact, [](StartOptions& o, const std::string&) { o.layout = KeyLayout::Vormix; }},
    {"/NC", Match::Exact, [](StartOptions& o, const std::string&) { o.layout = KeyLayout::Commander; }},
    {"/AR", Match::Exact, [](StartOptions& o, const std::string&) { o.layout = KeyLayout::Arbor; }},
    {"/FDEB", Match::Exact, [](StartOptions&, const std::string&) {}},
    {"/Z", Match::Number,
     [](StartOptions& o, const std::string& r) {
         // /Z and /S each set screen_from_command_line alone, and the other dimension stays 0,
         // which ScreenSizeRule::decide turns into 80 columns or 25 rows: "/Z50" alone asks for 80
         // x 50.
         o.screen_rows = to_int(r);
         o.screen_from_command_line = true;
     }},
    {"/S", Match::Number,
     [](StartOptions& o, const std::string& r) {
         o.screen_columns = to_int(r);
         o.screen_from_command_line = true;
     }},
    {"/EL", Match::Number, [](StartOptions& o, const std::string& r) { o.editor_line = to_int(r); }},
    {"/ER", Match::Number, [](StartOptions& o, const std::string& r) { o.editor_column = to_int(r); }},
    {"/1", Match::Path, [](StartOptions& o, const std::string& r) { o.first_dir = r; }},
    {"/2", Match::Path, [](StartOptions& o, const std::string& r) { o.second_dir = r; }},
};

// Only the argument is uppercased, so each prefix must be written in capitals; "/asc" matches
// "/ASC". An argument shorter than the prefix never matches.
bool starts_with_nocase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

// An empty string is not all digits, so a Number word with no value, such as "/Z", does not fit.
bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Applies the first option word the argument is; false when it is none.
bool apply_option_word(StartOptions& o, const std::string& arg) {
    // A word that is a prefix but whose remainder does not fit is skipped and the search goes on.
    // An absolute path such as "/srv" starts with "/S", but "RV" is not digits, so it falls
    // through to a plain argument.
    for (const auto& w : kWords) {
        if (!starts_with_nocase(arg, w.word)) continue;
        const std::string rest = arg.substr(w.word.size());
        const bool fits = (w.match == Match::Exact && rest.empty()) ||
                          (w.match == Match::Number && all_digits(rest)) ||
                          (w.match == Match::Path && !rest.empty());
        if (!fits) continue;
        w.apply(o, rest);
        return true;
    }
    return false;
}

// True only when stat succeeds and names a directory; a missing path is handled as a file.
bool is_directory(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last recognised long option wins: "--help --version" ends with Version. An unknown one sets
// Error and returns false, which stops parsing.
bool apply_long_option(StartOptions& o, const std::string& arg) {
    if (arg == "--keys") {
        o.action = StartAction::Keys;
    } else if (arg == "--help" || arg == "-h") {
        o.action = StartAction::Help;
    } else if (arg == "--version") {
        o.action = StartAction::Version;
    } else {
        o.action = StartAction::Error;
        o.error = "unknown option " + arg;
        return false;
    }
    return true;
}

// The first directory goes to first_dir and every later one overwrites second_dir. Any other
// argument becomes file_argument, and the last one is kept. Plain directories and /1 or /2 write
// the same fields, so the later argument wins.
void apply_plain_argument(StartOptions& o, const std::string& arg, int& dirs_given) {
    if (is_directory(arg)) {
        (dirs_given++ == 0 ? o.first_dir : o.second_dir) = arg;
        return;
    }
    o.file_argument = arg;
}

}  // namespace

StartOptions parse_command_line(const std::vector<std::string>& args) {
    StartOptions o;
    int dirs_given = 0;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty()) continue;
        if (!options_ended) {
            // After "--", every argument, even "--help" or "/ASC", goes to apply_plain_argument.
            if (arg == "--") {
                options_ended = true;
                continue;
            }
            // The one option with a value: the file that receives the last directory.
            if (arg == "--print-last-dir" || arg.starts_with("--print-last-dir=")) {
                // The word alone is 16 bytes, so a longer argument is the "=" form, and its value
                // starts after the '=' at byte 16. Otherwise the next argument is consumed.
                // "--print-last-dir=", or the word as the last argument, leaves the value empty
                // and ends with Error.
                if (arg.size() > 16) o.print_last_dir = arg.substr(17);
                else if (i + 1 < args.size()) o.print_last_dir = args[++i];
                if (o.print_last_dir.empty()) {
                    o.action = StartAction::Error;
                    o.error = "--print-last-dir needs a file name";
                    return o;
                }
                continue;
            }
            // Another argument starting with "-" but not "--" is tried as an option word and then
            // as a plain argument.
            if (arg.rfind("--", 0) == 0 || arg == "-h") {
                if (!apply_long_option(o, arg)) return o;
                continue;
            }
            if (apply_option_word(o, arg)) continue;
        }
        apply_plain_argument(o, arg, dirs_given);
    }
    return o;
}

StartOptions parse_command_line(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse_command_line(args);
}

// Seven modes, numbered 0 to 6; a negative or larger number, such as 7, gives 80 x 25.
std::pair<int, int> screen_mode_size(int mode) {
    static constexpr std::pair<int, int> kModes[] = {{80, 25},  {80, 50},  {80, 60}, {126, 50},
                                                     {132, 28}, {132, 44}, {132, 50}};
    if (mode < 0 || mode >= static_cast<int>(std::size(kModes))) return {80, 25};
    return kModes[mode];
}

// The first call that sees screen_from_command_line fixes the size, and every later such call
// returns it unchanged, whatever opts then hold. Without that switch, a mode the user picked gives
// that mode's size, and otherwise the result is nullopt.
std::optional<std::pair<int, int>> ScreenSizeRule::decide(const StartOptions& opts, int setup_mode,
                                                          bool mode_picked_by_user) {
    if (opts.screen_from_command_line) {
        if (!remembered_) {
            remembered_ = std::pair{opts.screen_columns > 0 ? opts.screen_columns : 80,
                                    opts.screen_rows > 0 ? opts.screen_rows : 25};
        }
        return remembered_;
    }
    if (mode_picked_by_user) return screen_mode_size(setup_mode);
    return std::nullopt;
}

std::string setup_file_name(const AppDirs& dirs) { return dirs.config + "/vormix.set"; }

// The cache path is returned as given once ensure_directory has been called; the outcome is not
// checked here.
std::string make_tree_cache_directory(const AppDirs& dirs) {
    ensure_directory(dirs.cache);
    return dirs.cache;
}

// Fields sscanf cannot read stay 0: "6.1.0-18-amd64" gives "LINUX 6.1", and an empty release gives
// "LINUX 0.0".
std::string os_text(const std::string& kernel_release) {
    int major = 0, minor = 0;
    std::sscanf(kernel_release.c_str(), "%d.%d", &major, &minor);
    char buf[64];
    std::snprintf(buf, sizeof buf, "LINUX %d.%d", major, minor);
    return buf;
}

// A failing uname gives the same text as an empty release.
std::string os_text() {
    struct utsname u {};
    if (uname(&u) != 0) return os_text(std::string());
    return os_text(u.release);
}

std::string usage_text() {
    return "Usage: vormix [options] [directory [directory]] [file]\n"
           "\n"
           "A two-panel file manager for the terminal.\n"
           "\n"
           "  directory     start a panel in this directory (the first, then the second)\n"
           "  file          edit this file instead of showing the panels\n"
           "  /1dir /2dir   start the first or second panel in dir\n"
           "  /VX /NC /AR   key layout for this run: VORMIX, COMMANDER or ARBOR\n"
           "  /Zrows /Scolumns  ask the terminal for this screen size\n"
           "  /ELline /ERcolumn  where the editor starts in the file\n"
           "  /ASC          draw frames with plain ASCII characters\n"
           "  /MEN          show the user menu first\n"
           "  /TST          log every key and mouse event\n"
           "  /FS           directory reading diagnostics\n"
           "  /VXTn         diagnostic trace number n\n"
           "  /WIN /LFN /DEB /FDEB  accepted, no effect\n"
           "  --keys        show what the terminal sends for each key (Esc twice ends)\n"
           "  --print-last-dir FILE  write the active list's directory into FILE at the end\n"
           "  --help        this text\n"
           "  --version     the version\n"
           "  --            end of options\n"
           "\n"
           "Option words are case-insensitive; other arguments keep their case.\n";
}

}  // namespace vx
