// The questions and messages around the path check: "Create path '%s' ? ", the
// directory creation with its messages, and the line input of a path.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// create_directory_path with the messages "\nCritical error creating directory %s" and
// "\nDirectory %s exists " ("Access kritisch" first when "/" cannot be listed). True
// when the directory exists afterwards.
bool create_directory_path_reported(const std::string& path);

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
