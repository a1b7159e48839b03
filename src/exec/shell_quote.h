// Names placed into shell command lines. Every file or directory name Vormix puts into a
// command goes through one function here, so that no name can change what the command
// does: `$(...)`, backquotes, `;`, quotes, blanks, newlines and bytes that are not UTF-8
// all arrive at the program as the name's own bytes.
#pragma once

#include <string>
#include <string_view>

namespace vx::exec {

// Where in a command line a name is placed.
enum class QuoteContext {
    Plain,   // outside any quotes: single-quoted unless every byte is harmless
    Double,  // inside "...": a backslash before $ ` " and backslash
    Single,  // inside '...': each ' becomes '\'' (the quotes around it are the template's)
};

// `text` written so that the shell reads it back as exactly these bytes in `context`.
// Plain: as it stands when it is not empty and holds only [A-Za-z0-9_./+-], else in
// single quotes with an embedded single quote written as '\''.
std::string shell_quote(std::string_view text, QuoteContext context = QuoteContext::Plain);

// Scans command-line text as a POSIX shell would for quotes: the context that holds after
// `text` when it started in `context`. A backslash outside single quotes takes the next
// byte with it.
QuoteContext quote_context_after(std::string_view text, QuoteContext context = QuoteContext::Plain);

}  // namespace vx::exec
