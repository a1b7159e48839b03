// The output of the commands that ran with their output in a window (the batch output
// window), kept as lines for the upper half of the COMMANDER half-height layout.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace vx::exec {

// How many lines are kept; older ones go.
inline constexpr std::size_t kRememberedLines = 500;

// Adds bytes a command printed: lines end at LF, CR is dropped, a tab becomes a blank
// and any other control byte a "?", so nothing printed can drive the terminal.
void remember_output(std::string_view bytes);

// The lines so far, oldest first; the last one may still be open (no LF yet).
const std::deque<std::string>& remembered_output();

void forget_output();

}  // namespace vx::exec
