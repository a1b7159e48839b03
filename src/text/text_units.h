// The three ways text is measured: bytes, characters (code points) and screen cells.
// Each has its own type so that a byte offset cannot be passed where a column is
// meant: construction from a number is explicit, `.value()` gives the number back,
// and + and - only combine two values of one kind.
#pragma once

#include <compare>
#include <cstddef>

namespace vx::text {

template <class Tag, class Rep>
class Measure {
public:
    using rep = Rep;

    constexpr Measure() = default;
    constexpr explicit Measure(Rep v) : v_(v) {}

    constexpr Rep value() const { return v_; }

    friend constexpr auto operator<=>(Measure, Measure) = default;

    friend constexpr Measure operator+(Measure a, Measure b) { return Measure(a.v_ + b.v_); }
    friend constexpr Measure operator-(Measure a, Measure b) { return Measure(a.v_ - b.v_); }
    constexpr Measure& operator+=(Measure b) {
        v_ += b.v_;
        return *this;
    }
    constexpr Measure& operator-=(Measure b) {
        v_ -= b.v_;
        return *this;
    }

private:
    Rep v_ = 0;
};

struct ByteTag;
struct CharTag;
struct ColumnTag;

// A position in, or a length of, a byte string.
using ByteOffset = Measure<ByteTag, std::size_t>;
// A number of code points; each invalid byte counts as one.
using CharCount = Measure<CharTag, std::size_t>;
// Screen cells: a column or a width.
using Column = Measure<ColumnTag, int>;

}  // namespace vx::text
