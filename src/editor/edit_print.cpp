/*
 * Prints an editor buffer's lines, or its marked block, to the printer port as text, each line
 * ending in CR LF. PrintBuffer and PrintBlock pick the line range and hand it to print_range.
 * print_range opens the port's sink, shows an info box and runs print_lines with the break key as
 * the cancel check, then reports open or write failures. print_lines does the writing on its own
 * and reports through LinePrintReport, so it can run against any PrintSink without the screen.
 */
#include "editor/edit_print.h"

#include "editor/edit_buffer.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx::editor {

namespace {

constexpr const char* kPrintingText = " Printing... \n Canchel with ESC ";

void print_range(const EditBuffer& buffer, std::size_t first, std::size_t last, bool marked_only) {
    const int port = checked_printer_port();
    // When the port cannot be opened, nothing is printed and only the message is shown.
    std::unique_ptr<PrintSink> sink = PrintSink::open(port_target(port));
    if (!sink) {
        showMessage("File Open Error, Access denied");
        return;
    }
    WindowSlot box;
    openInfoBox(box, kPrintingText);
    // The info box stays up for the whole print, and pressing the break key stops it after the
    // current line.
    const LinePrintReport r = print_lines(*sink, buffer, first, last, marked_only, [] { return breakIn(); });
    // The sink is closed even after a cancel or a write failure.
    const bool closed = sink->close();
    closeInfoBox(box);
    // A failed close is not reported after a cancel, because the user already stopped the print.
    if (r.outcome == LinePrintOutcome::WriteFailed || (!closed && r.outcome != LinePrintOutcome::Cancelled))
        showMessage(" Write error ! ");
}

}  // namespace

LinePrintReport print_lines(PrintSink& sink, const EditBuffer& buffer, std::size_t first, std::size_t last,
                            bool marked_only, const std::function<bool()>& cancel) {
    LinePrintReport r;
    if (first == 0) first = 1;
    // A `last` past the buffer's end is lowered to its final line.
    if (last >= buffer.line_count()) last = buffer.line_count() - 1;
    std::string out;
    for (std::size_t n = first; n <= last; ++n) {
        // With `marked_only`, printing stops at the first unmarked line, so only the contiguous
        // marked run from `first` is printed.
        if (marked_only && !(buffer.flags(n) & kLineMarked)) break;
        const std::string_view text = buffer.text(n);
        out.assign(text);
        out += "\r\n";
        if (!sink.write(out)) {
            r.outcome = LinePrintOutcome::WriteFailed;
            return r;
        }
        // `lines` counts only lines written in full, so after a write failure it holds the lines
        // that came before.
        ++r.lines;
        // Cancel is asked only after a line has been written, so a cancelled print always includes
        // the line in progress.
        if (cancel && cancel()) {
            r.outcome = LinePrintOutcome::Cancelled;
            return r;
        }
    }
    return r;
}

void PrintBuffer(const EditBuffer& buffer) {
    // A buffer with fewer than two lines holds only its header, so there is nothing to print.
    if (buffer.line_count() < 2) return;
    print_range(buffer, 1, buffer.line_count() - 1, false);
}

void PrintBlock(const EditBuffer& buffer) {
    // A block_first of 0 means no block is marked.
    if (buffer.block_first == 0 || buffer.block_first >= buffer.line_count()) return;
    // When block_last is below block_first, the range runs to the buffer's end, and print_lines
    // stops at the first unmarked line.
    const std::size_t last = buffer.block_last >= buffer.block_first ? buffer.block_last : buffer.line_count() - 1;
    print_range(buffer, buffer.block_first, last, true);
}

}  // namespace vx::editor
