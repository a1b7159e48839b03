// SetupRecord: every persistent setting of Vormix, and its 6,170-byte little-endian file
// form, read and written field by field through one table of field offsets and sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/colors.h"

namespace vx {

// A NUL-terminated byte string in a fixed field: at most N - 1 bytes of text.
template <std::size_t N>
using FixedText = std::array<char, N>;
using Text81 = FixedText<81>;
template <std::size_t N>
using Reserved = std::array<std::uint8_t, N>;

// The text of a fixed field, up to its first NUL. A foreign file may leave out the NUL:
// then the text stops where a terminated one would have to, at N - 1 bytes.
std::string_view fieldText(std::span<const char> field);
template <std::size_t N>
std::string_view fieldText(const FixedText<N>& f) {
    return fieldText(std::span<const char>(f));
}
// Stores `text` when it fits (at most N - 1 bytes); otherwise leaves the field and
// returns false, because a setting that does not fit is refused, never cut.
bool setFieldText(std::span<char> field, std::string_view text);
template <std::size_t N>
bool setFieldText(FixedText<N>& f, std::string_view text) {
    return setFieldText(std::span<char>(f), text);
}
// Stores as much of `text` as fits without splitting a UTF-8 sequence.
void setFieldTextClipped(std::span<char> field, std::string_view text);

// One user function key: a short comment and the command line.
struct FunctionKeyDef {
    FixedText<9> comment{};
    Text81 command{};
    friend bool operator==(const FunctionKeyDef&, const FunctionKeyDef&) = default;
};

// In file order; the reserved fields are kept so a rewrite gives back what was read.
struct SetupRecord {
    ColorScheme colours{};
    std::int16_t loadMark = 0;
    Reserved<4> reserved25{};
    Text81 editorCommand{};
    Text81 viewerCommand{};
    Text81 setupPath{};
    Text81 wordProcessorCommand{};
    Text81 hexEditorCommand{};
    Reserved<81> reserved434{};
    Text81 fileDiffCommand{};
    std::int16_t sortMode = 0;
    std::int16_t darkScreenMinutes = 0;
    std::int16_t userProfile = 0;
    std::array<FunctionKeyDef, 6> functionKeys1{};
    Reserved<2> reserved1142{};
    FixedText<8> versionText{};
    std::int16_t startLayout = 0;
    Reserved<4> reserved1154{};
    std::int16_t clockSeconds = 0;
    std::int16_t clockFlags = 0;
    std::array<Text81, 10> directories1{};
    std::int16_t commandWindowMode = 0;
    std::int16_t fileDisplay = 0;
    std::int16_t screenMode = 0;
    std::array<FunctionKeyDef, 12> functionKeys23{};
    std::int16_t printerPort = 0;
    std::int16_t keyLayout = 0;
    std::int16_t userScreenShown = 0;
    std::int16_t halfHeightMode = 0;
    std::array<std::int16_t, 100> commandWindowKeys{};
    std::array<std::int16_t, 100> preferences{};
    std::int16_t tabWidth = 0;
    std::int16_t timeZone = 0;
    std::array<Text81, 20> directories23{};
    Reserved<1080> reserved5090{};

    friend bool operator==(const SetupRecord&, const SetupRecord&) = default;
};

constexpr std::size_t kSetupRecordSize = 6170;

// One field of the file form: where it lies and how it moves between record and bytes.
struct SetupField {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
    void (*put)(const SetupRecord&, std::uint8_t* out);
    void (*get)(SetupRecord&, const std::uint8_t* in);
};

// The fields in file order; they tile the 6,170 bytes without gaps.
std::span<const SetupField> setupFields();

// The file form: exactly kSetupRecordSize bytes.
std::string serializeSetup(const SetupRecord& r);
// Reads a file form. A shorter `bytes` fills what it has and the rest comes from `base`
// (the bytes of a field cut in two are mixed likewise); bytes past the record are ignored.
SetupRecord deserializeSetup(std::string_view bytes, const SetupRecord& base = {});

}  // namespace vx
