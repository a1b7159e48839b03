// The printer ports: port N (1-8) is a byte sink named by the environment variable
// VORMIX_LPTn, either a path (a device or a file, opened for appending and created when
// missing) or "|command", a command run through $SHELL -c that receives the bytes on its
// standard input. Without the variable, LPT1 is "|lp" when lp is installed, otherwise
// /dev/usb/lp0, and LPTn is /dev/lp(n-1); those default devices are never created.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

// The port setting checked before printing: 0 and values above 8 become 1, and the
// setting itself is changed to 1. Returns the port to use.
int checked_printer_port();

// What port `port` stands for: "|command" or a path; `from_variable` says whether the
// user named it (only such paths are created when missing).
struct PortTarget {
    std::string target;
    bool from_variable = false;
};
using PortEnv = std::function<const char*(const char*)>;
PortTarget port_target(int port, const PortEnv& env);
PortTarget port_target(int port);

// An open port.
class PrintSink {
public:
    ~PrintSink();
    PrintSink(const PrintSink&) = delete;
    PrintSink& operator=(const PrintSink&) = delete;

    // Opens the port's target; nullptr with errno set when it cannot be opened.
    static std::unique_ptr<PrintSink> open(const PortTarget& target);

    // Writes all of `bytes`; false (and error() set) when the sink took fewer.
    bool write(std::string_view bytes);
    // Ends the output: closes the file, or closes the pipe and waits for the command.
    // False when closing failed or the command did not end with status 0.
    bool close();

    int error() const { return error_; }
    const std::string& name() const { return name_; }  // the device name for messages

private:
    PrintSink() = default;

    int fd_ = -1;
    pid_t child_ = -1;
    int error_ = 0;
    bool closed_ = false;
    std::string name_;
};

}  // namespace vx
