// The full-screen viewer: one file, read-only, as text or hex, on the modal loop, with
// its status line, menu bar (or the COMMANDER key bar), search and filters.
#pragma once

#include <functional>
#include <string>

namespace vx {
struct Window;
}

namespace vx::viewer {

// What ended the viewer.
inline constexpr int kViewOpenError = -1;  // the file could not be opened (message shown)
inline constexpr int kViewEsc = 42;        // Esc, Ctrl+F2, F10 in the COMMANDER layout
inline constexpr int kViewEnter = 336;     // Enter
// 'e' / 'E': the caller opens the editor on the file.

inline constexpr int kViewFound = 33;      // file-find: found, not shown

// Shows `path` on the full screen, in hex when `hex`; `commander` selects the COMMANDER
// key layout (status line on top, function-key bar, translated function keys).
int view_file(const std::string& path, bool hex, bool commander);

// The quick view: the start of `path` drawn once into the interior of window `w` (a
// panel's window); an empty path, or a file that cannot be opened, leaves it blank.
void draw_quick_view(Window* w, const std::string& path);

// The interactive view inside window `w` (the autoview window): the viewer's keys scroll
// the file; Tab ends it with 0, z and Z with their code, Esc with kViewEsc and Enter with
// kViewEnter, which the panels then carry out as keys.
int view_in_window(Window* w, const std::string& path, bool commander);

// File-find mode: searches `path` from its start for `text` (the case setting in force);
// 0 when it is not there, kViewFound when it is and `show` is false; otherwise the
// viewer opens at the match with the answer bar and this is what ended it (the keys
// f F s S i I end it with their code).
int view_file_find(const std::string& path, const std::string& text, bool show, bool commander);

// The text search commands' answer for one file.
inline constexpr int kFindNone = 0;        // not found, or "Invalid"
inline constexpr int kFindFound = 1;       // found (or "File skip"): go on with the next
inline constexpr int kFindAbort = 2;       // stop the whole search
inline constexpr int kFindSearchOnly = 3;  // go on searching without showing
inline constexpr int kFindEdited = 4;      // the file was handed to the editor
// file-find mode's result as one of those answers; `edit` is called for "Edit".
int find_and_show(const std::string& path, const std::string& text, bool show, bool commander,
                  const std::function<void(const std::string&)>& edit);

// The text search shared by the viewer and the text search commands, and the
// " Define Textsearch " form over it; true when the form was confirmed.
std::string& search_text();
bool define_text_search();

// Forgets the search text and the filter, wrap and case settings (state reset).
void reset_viewer_state();

}  // namespace vx::viewer
