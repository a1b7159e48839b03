// The path check and directory creation that the copy destination question and the
// make-directory command share.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// check_path results.
inline constexpr int kPathMissing = 0;    // no such directory (also when a file has the name)
inline constexpr int kPathDirectory = 2;  // an existing directory
inline constexpr int kPathUnusable = 3;   // empty or unusable
inline constexpr int kPathBareDrive = 4;  // "X:"

// Normalises `path` in place (absolute, no trailing "/" except for "/") and says what it
// names. "/" that cannot be listed shows "Access kritisch".
int check_path(std::string& path);

// create_directory_path results.
inline constexpr int kCreateDone = 0;
inline constexpr int kCreateExists = 2;
inline constexpr int kCreateFailed = 3;

// Creates every missing directory of the path, from the left.
int create_directory_path(const std::string& path);
// The same with the messages "\nCritical error creating directory %s" and
// "\nDirectory %s exists "; 0 when the directory exists afterwards, else 3.
int create_directory_path_reported(const std::string& path);

// How a path question ended.
enum class PathAnswer { taken, escaped, failed };

// The question behind ask_create_path: a line input across the screen; Enter with an
// existing directory takes it, a missing one is created (after "Create path '%s' ? "
// when the preference asks for it). Esc gives escaped; an empty name, another key, a
// refusal or a failed creation give failed. On taken the buffer holds the normalised
// path.
PathAnswer ask_path(std::string& buffer, std::string_view prompt);

// 1 when the buffer names a directory that exists or was created, else 0.
int ask_create_path(std::string& buffer, std::string_view prompt);

}  // namespace vx
