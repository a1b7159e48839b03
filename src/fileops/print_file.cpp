/*
 * Copies a regular file to a print sink in blocks, then sends a form feed. open_source and
 * send_open_file serve two callers: send_file, which returns a PrintReport without screen output,
 * and print_file. print_file opens the sink for the checked printer port, shows an information box
 * during the transfer and turns the outcome into a message. A cancel check runs after each block.
 */
#include "fileops/print_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr const char* kPrintingText = " Printing... \n Canchel with ESC ";

// Opens a regular file for reading (never blocking on a FIFO); -1 with `outcome` set.
int open_source(const std::string& path, PrintOutcome& outcome, int& error) {
    // O_NONBLOCK keeps open from waiting on a FIFO. O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        outcome = PrintOutcome::OpenFailed;
        error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A directory gives NotAFile with EISDIR. Another file kind, or a failed fstat (st stays
        // zeroed), gives OpenFailed with EINVAL.
        outcome = S_ISDIR(st.st_mode) ? PrintOutcome::NotAFile : PrintOutcome::OpenFailed;
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // O_NONBLOCK is cleared by now, so later reads block as usual.
    return fd;
}

// Reads up to `want` bytes, carrying on after short reads; -1 on an error.
ssize_t read_full(int fd, char* buf, std::size_t want) {
    // EINTR retries the read, and only end of file makes the count short of `want`.
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buf + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

PrintReport send_open_file(PrintSink& sink, int fd, const std::function<bool()>& cancel) {
    PrintReport r;
    std::vector<char> buf(kPrintTransfer);
    for (;;) {
        const ssize_t n = read_full(fd, buf.data(), buf.size());
        if (n < 0) {
            r.outcome = PrintOutcome::ReadFailed;
            r.error = errno;
            break;
        }
        // A read at end of file returns 0 and writes nothing.
        if (n > 0 && !sink.write(std::string_view(buf.data(), static_cast<std::size_t>(n)))) {
            // A port that refuses bytes refuses the rest too: stop at the first failure.
            r.outcome = PrintOutcome::WriteFailed;
            r.error = sink.error();
            return r;
        }
        // Bytes are counted before the cancel check, so a cancelled report includes the block just
        // sent.
        r.bytes += static_cast<std::uint64_t>(n);
        if (cancel && cancel()) {
            r.outcome = PrintOutcome::Cancelled;
            break;
        }
        // A short block means end of file. A file whose size is a multiple of the buffer ends with
        // an extra empty read.
        if (static_cast<std::size_t>(n) < buf.size()) break;
    }
    // The form feed also follows a read error or a cancel. Its failure replaces a cancel but not a
    // read error, whose errno is kept.
    if (!sink.write(std::string_view(&kFormFeed, 1)) && r.outcome != PrintOutcome::ReadFailed) {
        r.outcome = PrintOutcome::WriteFailed;
        r.error = sink.error();
    }
    return r;
}

}  // namespace

PrintReport send_file(PrintSink& sink, const std::string& path, const std::function<bool()>& cancel) {
    PrintReport r;
    const int fd = open_source(path, r.outcome, r.error);
    // An open failure returns the open outcome and errno, with nothing sent.
    if (fd < 0) return r;
    r = send_open_file(sink, fd, cancel);
    ::close(fd);
    return r;
}

int print_file(const std::string& name) {
    const int port = checked_printer_port();
    PrintOutcome outcome = PrintOutcome::Done;
    int error = 0;
    const int fd = open_source(name, outcome, error);
    if (fd < 0) {
        // A directory is refused silently; any other open failure shows a message.
        if (outcome != PrintOutcome::NotAFile) showMessagef("File open error %s \n", name.c_str());
        return 0;
    }
    WindowSlot box;
    openInfoBox(box, kPrintingText);
    const PortTarget target = port_target(port);
    std::unique_ptr<PrintSink> sink = PrintSink::open(target);
    if (!sink) {
        closeInfoBox(box);
        ::close(fd);
        showMessagef("File open error %s \n", target.target.c_str());
        return 0;
    }
    const PrintReport r = send_open_file(*sink, fd, [] { return breakIn(); });
    ::close(fd);
    // The sink is closed even after a failed transfer, and a failed close also shows the write
    // error.
    const bool closed = sink->close();
    closeInfoBox(box);
    if (r.outcome == PrintOutcome::ReadFailed) {
        showMessagef("File read error %s \n", name.c_str());
    } else if (r.outcome == PrintOutcome::WriteFailed || !closed) {
        showMessage(" Write error ! ");
    }
    // Only a cancelled print returns 1; completion and every failure return 0.
    return r.outcome == PrintOutcome::Cancelled ? 1 : 0;
}

}  // namespace vx
