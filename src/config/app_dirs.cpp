// Where Vormix keeps its own files ($VORMIX or the XDG base directories).
#include "config/app_dirs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace vx {

namespace {

bool is_directory(const std::string& p) {
    struct stat st {};
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string strip_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// $XDG_x_HOME when it is an absolute path (relative values are invalid by the XDG
// rules), else $HOME followed by the fallback.
std::string xdg_home(const EnvLookup& env, const char* var, const char* fallback) {
    const char* v = env(var);
    if (v && v[0] == '/') return strip_trailing_slashes(v);
    const char* home = env("HOME");
    std::string base = home && *home ? strip_trailing_slashes(home) : std::string("/tmp");
    if (base == "/") base.clear();
    return base + fallback;
}

}  // namespace

AppDirs find_app_dirs(const EnvLookup& env) {
    if (const char* v = env("VORMIX")) {
        std::string dir(v);
        dir = dir.substr(0, dir.find(';'));
        if (is_directory(dir)) {
            dir = strip_trailing_slashes(dir);
            return {dir, dir, dir, true};
        }
    }
    return {xdg_home(env, "XDG_CONFIG_HOME", "/.config") + "/vormix",
            xdg_home(env, "XDG_STATE_HOME", "/.local/state") + "/vormix",
            xdg_home(env, "XDG_CACHE_HOME", "/.cache") + "/vormix", false};
}

AppDirs find_app_dirs() {
    return find_app_dirs([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

bool ensure_directory(const std::string& dir) {
    if (dir.empty()) return false;
    if (is_directory(dir)) return true;
    const auto slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !ensure_directory(dir.substr(0, slash))) return false;
    return mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && is_directory(dir));
}

}  // namespace vx
