// ScreenImage: the full-screen array of cells that all drawing goes to. Cells hold
// Unicode characters; a wide character occupies two cells, the second marked as its
// continuation, and writing either half blanks the other so no half is ever orphaned.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vx {

struct ScreenCell {
    char32_t ch = U' ';
    char32_t comb[2] = {0, 0};     // up to two combining marks
    std::uint8_t attr = 0x07;      // DOS colours: foreground low nibble, background high
    std::uint8_t wide = 0;         // 0 normal, 1 left half of a wide char, 2 continuation
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

class ScreenImage {
public:
    ScreenImage() = default;
    ScreenImage(int columns, int rows);

    int columns() const { return cols_; }
    int rows() const { return rows_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < cols_ && y < rows_; }

    const ScreenCell& at(int x, int y) const { return cells_[static_cast<size_t>(y) * cols_ + x]; }

    // Writes one character (by its display width: 0 = combining mark onto the previous
    // cell, 2 = wide). A wide character that does not fit before the right edge becomes a
    // blank. Returns the column after what was written.
    int put(int x, int y, char32_t ch, std::uint8_t attr);
    // Writes one cell as it is (used to copy cells between images).
    void set(int x, int y, const ScreenCell& c);
    // Writes UTF-8 text from (x, y), clipped at the right edge; returns the next column.
    int put_text(int x, int y, std::string_view utf8, std::uint8_t attr);
    void fill(Rect r, char32_t ch, std::uint8_t attr);
    // Moves the rows of r up (n > 0) or down (n < 0) by |n|, filling freed rows with
    // blanks in attr.
    void scroll(Rect r, int n, std::uint8_t attr);
    // Changes the size, keeping what fits.
    void resize(int columns, int rows);

    const std::vector<ScreenCell>& cells() const { return cells_; }

private:
    ScreenCell& ref(int x, int y) { return cells_[static_cast<size_t>(y) * cols_ + x]; }
    void break_wide(int x, int y);
    // Blanks every half of a wide character whose other half is missing in row y.
    void repair_row(int y);
    void fill_blank(Rect r, std::uint8_t attr);

    int cols_ = 0, rows_ = 0;
    std::vector<ScreenCell> cells_;
};

}  // namespace vx
