// The setup record's file form: a table of fields with their documented offsets, each
// moved by a small codec for its type, so no struct is ever copied to disk as it lies.
#include "config/setup_record.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "text/utf8.h"

namespace vx {

// When the field holds no NUL, the text is cut to at most size - 1 bytes as text::clip_bytes
// counts them, the cap setFieldText keeps: a 9-byte comment field filled with ASCII letters gives
// 8 of them.
std::string_view fieldText(std::span<const char> field) {
    if (field.empty()) return {};
    const std::string_view all(field.data(), field.size());
    const std::size_t nul = all.find('\0');
    if (nul != std::string_view::npos) return all.substr(0, nul);
    return all.substr(0, text::clip_bytes(all, field.size() - 1));
}

// The empty check comes first because size - 1 would wrap for a zero-length field. The whole field
// is zeroed before the copy, so no byte of an older, longer text is left for the byte-for-byte
// codecs to write: "vi" in a Text81 leaves 2 bytes and 79 NULs, and an 80-byte text fits while an
// 81-byte one is refused.
bool setFieldText(std::span<char> field, std::string_view text) {
    if (field.empty() || text.size() > field.size() - 1) return false;
    std::fill(field.begin(), field.end(), '\0');
    std::copy(text.begin(), text.end(), field.begin());
    return true;
}

void setFieldTextClipped(std::span<char> field, std::string_view text) {
    if (field.empty()) return;
    // After clip_bytes the length is at most size - 1, so setFieldText does not refuse here.
    setFieldText(field, text.substr(0, text::clip_bytes(text, field.size() - 1)));
}

namespace {

// Codecs per member type. Byte fields go as they are; int16 little-endian.
void put(std::int16_t v, std::uint8_t* out) {
    // Going through uint16_t keeps the shift on an unsigned value; -2 becomes 0xFFFE and is stored
    // as FE then FF.
    const auto u = static_cast<std::uint16_t>(v);
    out[0] = static_cast<std::uint8_t>(u & 0xFF);
    out[1] = static_cast<std::uint8_t>(u >> 8);
}
void get(std::int16_t& v, const std::uint8_t* in) {
    // The two bytes are joined as int, narrowed to uint16_t and then to int16_t, so FE FF reads
    // back as -2.
    v = static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

template <class T>
concept ByteLike = std::is_same_v<T, char> || std::is_same_v<T, std::uint8_t>;

template <ByteLike B, std::size_t N>
void put(const std::array<B, N>& a, std::uint8_t* out) {
    // All N bytes go, including those after a text's NUL, so a rewrite gives back the field as it
    // was read.
    std::memcpy(out, a.data(), N);
}
template <ByteLike B, std::size_t N>
void get(std::array<B, N>& a, const std::uint8_t* in) {
    std::memcpy(a.data(), in, N);
}

// The comment's 9 bytes come first and the command's 81 follow directly: the 90 bytes wireSize
// counts for this type.
void put(const FunctionKeyDef& f, std::uint8_t* out) {
    put(f.comment, out);
    put(f.command, out + f.comment.size());
}
void get(FunctionKeyDef& f, const std::uint8_t* in) {
    get(f.comment, in);
    get(f.command, in + f.comment.size());
}

template <class T>
constexpr std::size_t wireSize() {
    // Sizes are computed per type, not taken from sizeof, so struct padding never reaches the
    // file. Six function keys take 6 × 90 = 540 bytes, bringing functionKeys1 from 602 to 1142,
    // where reserved1142 starts.
    if constexpr (ByteLike<T>)
        return 1;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return 2;
    else if constexpr (std::is_same_v<T, FunctionKeyDef>)
        return 9 + 81;
    else
        return std::tuple_size_v<T> * wireSize<typename T::value_type>();
}

template <class T, std::size_t N>
requires(!ByteLike<T>) void put(const std::array<T, N>& a, std::uint8_t* out) {
    // Element i lands at i times the element's wire size; in preferences, element 5 starts 10
    // bytes into the field.
    for (std::size_t i = 0; i < N; ++i) put(a[i], out + i * wireSize<T>());
}
template <class T, std::size_t N>
requires(!ByteLike<T>) void get(std::array<T, N>& a, const std::uint8_t* in) {
    for (std::size_t i = 0; i < N; ++i) get(a[i], in + i * wireSize<T>());
}

template <auto Member>
constexpr SetupField field(std::string_view name, std::size_t offset) {
    using T = std::remove_cvref_t<decltype(std::declval<SetupRecord&>().*Member)>;
    // The lambdas capture nothing, so they convert to the table's plain function pointers and the
    // table can stay constexpr.
    return {name, offset, wireSize<T>(),
            [](const SetupRecord& r, std::uint8_t* out) { put(r.*Member, out); },
            [](SetupRecord& r, const std::uint8_t* in) { get(r.*Member, in); }};
}

using R = SetupRecord;
// The offsets are the file format's; the sizes follow from the member types, and the
// check below proves that the two agree.
constexpr SetupField kFields[] = {
    field<&R::colours>("colours", 0),
    field<&R::loadMark>("loadMark", 23),
    field<&R::reserved25>("reserved25", 25),
    field<&R::editorCommand>("editorCommand", 29),
    field<&R::viewerCommand>("viewerCommand", 110),
    field<&R::setupPath>("setupPath", 191),
    field<&R::wordProcessorCommand>("wordProcessorCommand", 272),
    field<&R::hexEditorCommand>("hexEditorCommand", 353),
    field<&R::reserved434>("reserved434", 434),
    field<&R::fileDiffCommand>("fileDiffCommand", 515),
    field<&R::sortMode>("sortMode", 596),
    field<&R::darkScreenMinutes>("darkScreenMinutes", 598),
    field<&R::userProfile>("userProfile", 600),
    field<&R::functionKeys1>("functionKeys1", 602),
    field<&R::reserved1142>("reserved1142", 1142),
    field<&R::versionText>("versionText", 1144),
    field<&R::startLayout>("startLayout", 1152),
    field<&R::reserved1154>("reserved1154", 1154),
    field<&R::clockSeconds>("clockSeconds", 1158),
    field<&R::clockFlags>("clockFlags", 1160),
    field<&R::directories1>("directories1", 1162),
    field<&R::commandWindowMode>("commandWindowMode", 1972),
    field<&R::fileDisplay>("fileDisplay", 1974),
    field<&R::screenMode>("screenMode", 1976),
    field<&R::functionKeys23>("functionKeys23", 1978),
    field<&R::printerPort>("printerPort", 3058),
    field<&R::keyLayout>("keyLayout", 3060),
    field<&R::userScreenShown>("userScreenShown", 3062),
    field<&R::halfHeightMode>("halfHeightMode", 3064),
    field<&R::commandWindowKeys>("commandWindowKeys", 3066),
    field<&R::preferences>("preferences", 3266),
    field<&R::tabWidth>("tabWidth", 3466),
    field<&R::timeZone>("timeZone", 3468),
    field<&R::directories23>("directories23", 3470),
    field<&R::reserved5090>("reserved5090", 5090),
};

constexpr bool fieldsTileTheRecord() {
    // Runs at compile time through the static_assert below: each field must start where the one
    // before ended and the last must end at kSetupRecordSize, so a changed member size or a
    // mistyped offset stops the build.
    std::size_t end = 0;
    for (const SetupField& f : kFields) {
        if (f.offset != end) return false;
        end += f.size;
    }
    return end == kSetupRecordSize;
}
static_assert(fieldsTileTheRecord(), "setup fields must tile 6,170 bytes in file order");

}  // namespace

std::span<const SetupField> setupFields() {
    return kFields;
}

std::string serializeSetup(const SetupRecord& r) {
    std::string out(kSetupRecordSize, '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    for (const SetupField& f : kFields) f.put(r, bytes + f.offset);
    return out;
}

SetupRecord deserializeSetup(std::string_view bytes, const SetupRecord& base) {
    // Starting from base's own bytes gives a short file base's values past its end. A 1,000-byte
    // file ends inside the fifth key of functionKeys1, whose command lies at bytes 971-1051: bytes
    // 971-999 come from the file, the rest of that command from base.
    std::string all = serializeSetup(base);
    const std::size_t n = std::min(bytes.size(), all.size());
    std::copy_n(bytes.begin(), n, all.begin());
    SetupRecord r;
    const auto* in = reinterpret_cast<const std::uint8_t*>(all.data());
    for (const SetupField& f : kFields) f.get(r, in + f.offset);
    return r;
}

}  // namespace vx
