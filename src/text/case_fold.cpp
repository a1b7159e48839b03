/*
 * Lower-cases code points for matching. ASCII is folded by arithmetic and anything else through
 * towlower_l, using a C.UTF-8 locale that FoldLocale opens on the first non-ASCII call and frees
 * at exit. If that locale cannot be opened, non-ASCII code points come back unchanged.
 */
#include "text/case_fold.h"

#include <locale.h>
#include <wctype.h>

namespace vx::text {

namespace {

class FoldLocale {
public:
    FoldLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
    ~FoldLocale() {
        if (locale_ != locale_t{}) freelocale(locale_);
    }
    FoldLocale(const FoldLocale&) = delete;
    FoldLocale& operator=(const FoldLocale&) = delete;
    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

}  // namespace

char32_t lower_case(char32_t cp) {
    if (cp < 0x80) return (cp >= U'A' && cp <= U'Z') ? cp + (U'a' - U'A') : cp;
    static const FoldLocale fold;
    if (cp > 0x10FFFF || fold.get() == locale_t{}) return cp;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), fold.get()));
}

}  // namespace vx::text
