// The quick directories and their two forms. Page 1 lives in the setup record's
// `directories1`, pages 2 and 3 in `directories23`; both forms work on one page at a time.
#include "shell/change_dir_dialog.h"

#include <array>
#include <functional>
#include <string_view>

#include "config/setup_file.h"
#include "text/format.h"
#include "ui/form.h"
#include "ui/message_box.h"

namespace vx {

namespace {

constexpr int kFormX = 15, kFormY = 2;
constexpr int kFormInnerWidth = 60;
constexpr int kFormValueColumn = 13;
constexpr const char* kMoreLabel = "More Directories";
constexpr int kButtonEndsForm = 0, kButtonRestartsForm = 9;

// The setup field of quick directory n (1..kQuickDirectoryCount).
Text81& field(int n) {
    SetupRecord& r = setup();
    const auto i = static_cast<std::size_t>(n - 1);
    return i < r.directories1.size() ? r.directories1[i]
                                     : r.directories23[i - r.directories1.size()];
}

bool inRange(int n) {
    return n >= 1 && n <= kQuickDirectoryCount;
}

// The number of entry i (0..9) of page p (0..2).
int numberOf(int page, int i) {
    return page * kQuickDirectoriesPerPage + i + 1;
}

int nextPage(int page) {
    return (page + 1) % kQuickDirectoryPages;
}

FormItem button(std::string label, std::function<int(const std::string&)> action) {
    FormItem item;
    item.label = std::move(label);
    item.type = FormItemType::Button;
    item.action = std::move(action);
    return item;
}

Form directoriesForm(const char* title) {
    Form form;
    form.x = kFormX;
    form.y = kFormY;
    form.innerWidth = kFormInnerWidth;
    form.valueColumn = kFormValueColumn;
    form.title = title;
    return form;
}

// The page being edited, moved between the fields' strings and the setup record.
struct DefinePage {
    int page = 0;
    std::array<std::string, kQuickDirectoriesPerPage> texts;

    void load() {
        for (int i = 0; i < kQuickDirectoriesPerPage; ++i)
            texts[static_cast<std::size_t>(i)] = quickDirectory(numberOf(page, i)).value_or("");
    }
    // The fields hold at most kQuickDirectoryMaxBytes, so every store fits.
    void store() const {
        for (int i = 0; i < kQuickDirectoriesPerPage; ++i)
            storeQuickDirectory(numberOf(page, i), texts[static_cast<std::size_t>(i)]);
    }
};

}  // namespace

std::optional<std::string> quickDirectory(int n) {
    if (!inRange(n)) return std::nullopt;
    const std::string_view text = fieldText(field(n));
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> quickDirectoryForKey(KeyCode key) {
    for (int n = 1; n <= kQuickDirectoriesPerPage; ++n)
        if (key == keys::CtrlF(n)) return quickDirectory(n);
    return std::nullopt;
}

bool storeQuickDirectory(int n, const std::string& path) {
    if (!inRange(n)) return false;
    if (setFieldText(field(n), path)) return true;
    showMessagef("Directory too long for a quick directory,\nat most %d bytes !",
                 kQuickDirectoryMaxBytes);
    return false;
}

KeyCode runDefineDirectoriesDialog() {
    DefinePage page;
    page.load();
    Form form = directoriesForm(" Define Directories ");
    for (int i = 0; i < kQuickDirectoriesPerPage; ++i) {
        FormItem item;
        item.label = sformat("CTRL-F%02d  : ", i + 1);
        item.type = FormItemType::Text;
        item.text = &page.texts[static_cast<std::size_t>(i)];
        item.maxLength = kQuickDirectoryMaxBytes + 1;  // the line editor keeps a NUL's room
        form.items.push_back(std::move(item));
    }
    // The labels stay; the fields take the next page's directories.
    form.items.push_back(button(kMoreLabel, [&page](const std::string&) {
        page.store();
        page.page = nextPage(page.page);
        page.load();
        return kButtonRestartsForm;
    }));
    const KeyCode key = runForm(form);
    page.store();
    return key;
}

std::optional<std::string> runChangeDirectoryDialog() {
    // A button ends the form; what it asked for is left here.
    std::optional<std::string> chosen;
    bool more = false;
    for (int page = 0;; page = nextPage(page)) {
        Form form = directoriesForm(" Change Directory ");
        for (int i = 0; i < kQuickDirectoriesPerPage; ++i) {
            std::optional<std::string> dir = quickDirectory(numberOf(page, i));
            if (!dir) continue;
            form.items.push_back(button(*dir, [&chosen, path = *dir](const std::string&) {
                chosen = path;
                return kButtonEndsForm;
            }));
        }
        form.items.push_back(button(kMoreLabel, [&more](const std::string&) {
            more = true;
            return kButtonEndsForm;
        }));
        more = false;
        runForm(form);
        if (chosen || !more) return chosen;
    }
}

}  // namespace vx
