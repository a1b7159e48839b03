// Quick start's associations: which command opens a file, found by the file's extension
// in the association file (vormix.pre beside the setup file, or the built-in text while
// that file is missing), and whether the desktop knows a program for the file
// (`xdg-mime query default` for the MIME type `xdg-mime query filetype` gives it).
//
// The association file is text, one association a line:
//
//     # a comment; empty lines are ignored too
//     txt    [VXEDIT]
//     pdf    zathura
//     *      xdg-open
//
// The first word is a mask (wildcards, "|" between alternatives, without regard to case)
// matched against the extension, the text after the last dot of the name (empty when
// there is none); the rest of the line is the command. Without a placeholder the file's
// name is appended to the command.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::exec {

// What the desktop is asked to open a file with.
inline constexpr std::string_view kQuickStartPrefix = "xdg-open ";

// The association file Vormix carries, read while the file itself is missing.
std::string_view builtin_associations();

// Lines longer than this, and lines after the first kMaxAssociationLines, are not read.
inline constexpr std::size_t kMaxAssociationLineLength = 299;
inline constexpr std::size_t kMaxAssociationLines = 299;

// The text after the last dot of the name's last component; empty without a dot.
std::string_view file_extension(std::string_view name);

struct AssociationLine {
    std::string mask;     // lower case
    std::string command;  // trimmed; a single blank when the line holds only a mask
};
// One line of the file (without its line end); nothing for comments and empty lines.
std::optional<AssociationLine> parse_association_line(std::string_view line);
// Every association of a file's text, in order, within the limits above.
std::vector<AssociationLine> parse_associations(std::string_view text);

// The outcome of a look-up. `result` is what findAssociation returns:
//   1  a line matched; `command` is its command, or the prefix when the line's mask is
//      exactly "*" and the desktop knows the file (the catch-all does not override it);
//   2  no line matched, the desktop knows the file; `command` is the prefix;
//   0  neither; `command` is the prefix, the caller takes the file name alone;
//  -1  the association file could not be read (`error` holds errno); `command` is the
//      prefix.
struct AssociationLookup {
    int result = 0;
    std::string command;
    int error = 0;
    std::string file;  // the association file that was read ("" for the built-in text)
};

// Answers whether the desktop has a program for the file at `path`.
using DesktopQuery = std::function<bool(const std::string& path)>;

// The rules over the associations of one text; `desktop` is asked only when its answer
// matters.
AssociationLookup match_associations(const std::vector<AssociationLine>& lines, std::string_view name,
                                     const DesktopQuery& desktop);

// The look-up for the file at `path` against the program's association file and the
// desktop query in force.
AssociationLookup find_association(const std::string& path);
int findAssociation(const std::string& path, std::string& command_out);

// The association file: by default the one beside the setup file.
std::string association_file();
void set_association_file(std::string path);  // "" goes back to the default
// The desktop query in force (by default desktop_association); tests put in their own.
void set_desktop_query(DesktopQuery query);

// The desktop's answer through xdg-mime, run without a shell and with a time limit per
// call; no xdg-mime on PATH, a failure or a time-out is "no".
bool desktop_association(const std::string& path,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

// Runs the program at `argv[0]` (searched on PATH when it has no slash) with standard
// input and error on /dev/null in a process group of its own, and gives back what it
// wrote on standard output when it ended with 0 within `limit`; at most `max_bytes` are
// kept. Nothing when it could not be started, failed, or was stopped at the limit.
std::optional<std::string> run_for_output(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                                          std::size_t max_bytes = 64 * 1024);

// Back to the defaults (tests).
void reset_associations();

}  // namespace vx::exec
