// Maps $TERM to the terminal family; only the prefix matters ("linux", "linux-16color",
// "rxvt-unicode-256color").
#include "platform/term_kind.h"

#include <string_view>

namespace vx {

TermKind term_kind_from_env(const char* term) {
    const std::string_view t = term ? term : "";
    if (t == "linux" || t.starts_with("linux-")) return TermKind::Linux;
    if (t.starts_with("rxvt")) return TermKind::Rxvt;
    return TermKind::Xterm;
}

}  // namespace vx
