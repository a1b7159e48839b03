// Loading and saving the setup file: the steps of a load in order (read, colours, name,
// migration, limits, key states, write back) and the limits as a table.
#include "config/setup_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "config/sibling_files.h"
#include "platform/file_services.h"

namespace vx {

namespace {

struct SetupState {
    SetupRecord record;
    std::array<WindowKeyState, kCommandWindowKeys> windowKeys{};

    SetupState() {
        const auto table = commandWindowKeyTable();
        for (int i = 0; i < kCommandWindowKeys; ++i) windowKeys[i] = table[i].initialState;
    }
};

SetupState& state() {
    static SetupState s;
    return s;
}

// A value outside its range gets the fallback. Besides the dark-screen delay and the tab
// width, which have always been limited like this, every setting that picks one of a few
// choices is limited too, so that a damaged file cannot hand an out-of-range choice on.
struct Limit {
    std::int16_t SetupRecord::*field;
    std::int16_t low, high, fallback;
};
constexpr Limit kLimits[] = {
    {&SetupRecord::darkScreenMinutes, 1, 29999, 5},
    {&SetupRecord::tabWidth, 1, 29, 4},
    {&SetupRecord::sortMode, 0, 5, 0},
    {&SetupRecord::startLayout, 0, 3, 3},
    {&SetupRecord::commandWindowMode, 0, 1, 0},
    {&SetupRecord::fileDisplay, 0, 2, 0},
    {&SetupRecord::screenMode, 0, 6, 0},
    {&SetupRecord::printerPort, 1, 9, 1},
    {&SetupRecord::keyLayout, 0, 2, 0},
};

// The two steps of the migration, by the version that wrote the file: files older than
// 6.49 get the key layout and clock fields afresh, files older than 6.9 every switch on.
constexpr std::string_view kLayoutFieldsSince = "6.49";
constexpr std::string_view kSwitchesSince = "6.9";

// Versions compare byte by byte, as unsigned bytes, like strcmp.
bool versionBelow(std::string_view version, std::string_view than) {
    return std::lexicographical_compare(
        version.begin(), version.end(), than.begin(), than.end(), [](char a, char b) {
            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
        });
}

struct ReadResult {
    SetupFileState state;
    std::string bytes;
};

ReadResult readSetupFile(const std::string& path) {
    auto file = fs::open_file(path);
    if (!file) {
        const bool missing = file.error == ENOENT || file.error == ENOTDIR;
        return {missing ? SetupFileState::Missing : SetupFileState::Unreadable, {}};
    }
    // One byte more than a record tells a longer file from a complete one.
    std::string bytes(kSetupRecordSize + 1, '\0');
    const std::int64_t n = file.value.read(bytes.data(), bytes.size());
    if (n < 0) return {SetupFileState::Unreadable, {}};
    bytes.resize(static_cast<std::size_t>(n));
    if (bytes.size() > kSetupRecordSize) return {SetupFileState::Long, std::move(bytes)};
    if (bytes.size() < kSetupRecordSize) return {SetupFileState::Short, std::move(bytes)};
    return {SetupFileState::Complete, std::move(bytes)};
}

// Colours count only when the file holds some: a record whose first 15 bytes are all
// zero was written before colours were saved, so the defaults stay in force.
void takeColours(const SetupRecord& r) {
    const bool any = std::any_of(r.colours.begin(), r.colours.begin() + 15,
                                 [](std::uint8_t b) { return b != 0; });
    if (any) colorScheme() = r.colours;
}

void migrate(SetupRecord& r) {
    const std::string_view version = fieldText(r.versionText);
    if (version != kSetupVersion && versionBelow(version, kLayoutFieldsSince)) {
        r.clockFlags = 2;
        r.halfHeightMode = 0;
        r.userScreenShown = 0;
        r.keyLayout = 0;
    }
    if (versionBelow(version, kSwitchesSince)) {
        r.commandWindowKeys.fill(1);
        r.preferences.fill(1);
    }
}

void applyLimits(SetupRecord& r) {
    for (const Limit& l : kLimits) {
        std::int16_t& v = r.*l.field;
        if (v < l.low || v > l.high) v = l.fallback;
    }
}

}  // namespace

SetupRecord& setup() {
    return state().record;
}

void resetSetup() {
    state() = SetupState();
}

void presetExternalPrograms(SetupRecord& r, const char* visual, const char* editor, const char* pager) {
    const char* edit = visual && *visual ? visual : editor;
    if (edit && *edit) setFieldText(r.editorCommand, edit);
    if (pager && *pager) setFieldText(r.viewerCommand, pager);
}

SetupLoad loadSetup(const std::string& path) {
    SetupRecord& r = setup();
    const ReadResult read = readSetupFile(path);
    r = deserializeSetup(read.bytes, r);
    r.loadMark = 1;
    takeColours(r);
    setFieldTextClipped(r.setupPath, path);
    migrate(r);
    // A first start shows two file lists.
    if (read.bytes.empty()) r.startLayout = 3;
    if (read.state == SetupFileState::Missing)
        presetExternalPrograms(r, std::getenv("VISUAL"), std::getenv("EDITOR"), std::getenv("PAGER"));
    applyLimits(r);
    setFieldText(r.versionText, kSetupVersion);
    r.userProfile = 2;
    for (WindowKeyState& s : state().windowKeys)
        if (s != WindowKeyState::AlwaysOn) s = WindowKeyState::On;
    return {read.state, saveSetup(path)};
}

bool saveSetup(const std::string& path) {
    SetupRecord& r = setup();
    r.colours = colorScheme();
    return replaceFileContents(path, serializeSetup(r));
}

std::int16_t preference(int n) {
    if (n < 0 || n >= kPreferenceSlots) return 0;
    return setup().preferences[static_cast<std::size_t>(n)];
}

WindowKeyState commandWindowKeyState(int i) {
    if (i < 0 || i >= kCommandWindowKeys) return WindowKeyState::Off;
    return state().windowKeys[static_cast<std::size_t>(i)];
}

}  // namespace vx
