// The program's top level: parses the start options, brings up the terminal, the
// signal handlers, the screen and the key reader, and runs what the options ask for.
#include "shell/vormix_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <algorithm>

#include "config/app_dirs.h"
#include "config/setup_file.h"
#include "editor/edit_buffer.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/terminal_console.h"
#include "shell/key_diagnostic.h"
#include "shell/start_options.h"
#include "shell/exec_commands.h"
#include "shell/file_loop.h"
#include "shell/start_sequence.h"
#include "ui/key_hooks.h"
#include "ui/out_of_memory.h"
#include "ui/window.h"

namespace vx {

namespace {

std::chrono::milliseconds esc_delay_from_env() {
    const char* v = std::getenv("VORMIX_ESCDELAY");
    if (!v || !*v) return std::chrono::milliseconds(25);
    char* end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 5000) return std::chrono::milliseconds(25);
    return std::chrono::milliseconds(ms);
}

// --print-last-dir: the directory's bytes alone, so that a shell function can cd there.
bool write_last_directory(const std::string& path, const std::string& dir) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string_view rest = dir;
    while (!rest.empty()) {
        const ssize_t w = ::write(fd, rest.data(), rest.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(w));
    }
    return ::close(fd) == 0;
}

}  // namespace

int vormix_main(int argc, char** argv) {
    const StartOptions opts = parse_command_line(argc, argv);
    switch (opts.action) {
        case StartAction::Help:
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        case StartAction::Version:
            std::printf("vormix %s\n", VORMIX_VERSION);
            return 0;
        case StartAction::Error:
            std::fprintf(stderr, "vormix: %s\n\n%s", opts.error.c_str(), usage_text().c_str());
            return 2;
        default:
            break;
    }

    // The locale decides whether the terminal gets UTF-8 or plain ASCII.
    std::setlocale(LC_CTYPE, "");
    const AppDirs dirs = find_app_dirs();
    signals::install();
    std::string error;
    auto console = TerminalConsole::open(error);
    if (!console) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    TerminalConsole& term = *console;
    screen().attach(&term);
    screen().set_title("Vormix");
    install_key_reader(std::make_unique<KeyReader>(term, term.kind(), esc_delay_from_env()));
    KeyReader& reader = key_reader();
    reader.hooks().terminate = [&term](int code) {
        term.close();
        std::exit(code);
    };
    // Without a UTF-8 locale the frames fall back to plain ASCII, as with /ASC.
    const char* codeset = nl_langinfo(CODESET);
    setAsciiFrames(opts.ascii_frames || !codeset || std::string_view(codeset) != "UTF-8");
    installOutOfMemoryReport();
    installToolkitKeyHooks();
    install_exec_hooks();
    if (opts.key_log && ensure_directory(dirs.state)) reader.open_key_log(dirs.state + "/vormix.tst");
    ScreenSizeRule size_rule;
    if (auto size = size_rule.decide(opts, 0, false)) term.request_size(size->first, size->second);

    if (opts.action != StartAction::Keys) {
        // The setup (a first start writes the defaults with two file lists).
        ensure_directory(dirs.config);
        loadSetup(setup_file_name(dirs));
        // The editor's " Change Tabs " switch follows the setup as it is applied.
        editor::follow_change_tabs_setting();
    }
    const int code = opts.action == StartAction::Keys ? run_key_diagnostic() : run_start_sequence(opts, dirs);
    install_key_reader(nullptr);
    screen().attach(nullptr);
    term.close();
    if (!opts.print_last_dir.empty() && !write_last_directory(opts.print_last_dir, last_active_directory()))
        std::fprintf(stderr, "vormix: cannot write %s: %s\n", opts.print_last_dir.c_str(), std::strerror(errno));
    return code;
}

}  // namespace vx
