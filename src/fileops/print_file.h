// Printing a file from the panels: its bytes, unchanged, to the printer port in
// transfers of 1,000 bytes, followed by one form feed; Esc asks whether to stop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fileops/print_port.h"

namespace vx {

inline constexpr std::size_t kPrintTransfer = 1000;
inline constexpr char kFormFeed = '\x0c';

enum class PrintOutcome {
    Done,
    Cancelled,   // the user stopped it; the form feed was still sent
    NotAFile,    // a directory or another entry that is no regular file: nothing sent
    OpenFailed,  // the file could not be opened: nothing sent
    ReadFailed,  // reading stopped with an error after `bytes`
    WriteFailed, // the port took fewer bytes than were sent
};

struct PrintReport {
    PrintOutcome outcome = PrintOutcome::Done;
    int error = 0;           // errno of a failure
    std::uint64_t bytes = 0; // file bytes the port took
};

// Sends the file to `sink`; `cancel` is asked after each transfer (true: stop).
// Nothing is shown.
PrintReport send_file(PrintSink& sink, const std::string& path, const std::function<bool()>& cancel);

// The panel's print of one file: checks the port setting, opens the port, shows
// " Printing... " while it runs and the messages of each failure. 1 when the user
// cancelled, else 0.
int print_file(const std::string& name);

}  // namespace vx
