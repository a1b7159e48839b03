// The editor's printing: the buffer's lines, or its marked block, written as text to the
// printer port (each line followed by CR LF).
#pragma once

#include <cstddef>
#include <functional>

#include "fileops/print_port.h"

namespace vx::editor {

class EditBuffer;

enum class LinePrintOutcome { Done, Cancelled, WriteFailed, Nothing };

struct LinePrintReport {
    LinePrintOutcome outcome = LinePrintOutcome::Done;
    std::size_t lines = 0;  // lines written whole
};

// Writes lines first … last of `buffer` to `sink` (with `marked_only`, stopping at the
// first line that is not marked); `cancel` is asked after each line. Shows nothing.
LinePrintReport print_lines(PrintSink& sink, const EditBuffer& buffer, std::size_t first, std::size_t last,
                            bool marked_only, const std::function<bool()>& cancel);

// The whole buffer after its header line.
void PrintBuffer(const EditBuffer& buffer);
// The buffer's marked block; nothing at all when it has none.
void PrintBlock(const EditBuffer& buffer);

}  // namespace vx::editor
