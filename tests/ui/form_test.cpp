// Forms on a headless screen: focus movement with wrap-around, items that cannot hold
// the focus, switches by Space and by click, number fields, buttons and the key line.
#include "ui/form.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/line_editor.h"
#include "ui/window.h"
#include "ui_test_support.h"

namespace vx {
namespace {

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { resetLineEditorForTests(); }
    void TearDown() override { resetLineEditorForTests(); }

    static FormItem field(std::string label, std::string* text,
                          FormItemType type = FormItemType::Text) {
        FormItem item;
        item.label = std::move(label);
        item.type = type;
        item.text = text;
        item.maxLength = 20;
        return item;
    }
    static FormItem line(std::string label) {
        FormItem item;
        item.label = std::move(label);
        item.type = FormItemType::Line;
        return item;
    }
    static FormItem yesNo(std::string label, bool* yes) {
        FormItem item;
        item.label = std::move(label);
        item.type = FormItemType::Switch;
        item.yes = yes;
        return item;
    }
    // A form at (5, 3): window left 4, top 2, so item i is on screen row 3 + i.
    static Form form(std::vector<FormItem> items) {
        Form f;
        f.x = 5;
        f.y = 3;
        f.innerWidth = 30;
        f.valueColumn = 10;
        f.title = " Test ";
        f.items = std::move(items);
        return f;
    }
    static std::string click(int x, int y) {
        return "\x1b[<0;" + std::to_string(x + 1) + ";" + std::to_string(y + 1) + "M";
    }

    test::UiScreen ui;
};

TEST_F(FormTest, TabWrapsAndTextLinesAreSkippedBothWays) {
    struct Case {
        const char* keys;
        const char* a;
        const char* b;
    };
    const Case cases[] = {
        {"Tab Tab x Enter", "x", "B"},           // past the last field to the first
        {"Tab b SHIFT_TAB a Enter", "a", "b"},   // over the text line both ways
        {"Up x Down y Down z Enter", "y", "z"},  // Up from the first goes to the last
        {"Down x ESC", "A", "x"},                // ESC keeps the edits
    };
    for (const Case& c : cases) {
        std::string a = "A", b = "B";
        ui.keys(c.keys);
        const KeyCode key =
            runForm(form({field("First", &a), line("-- a text line --"), field("Second", &b)}));
        EXPECT_EQ(key, std::string(c.keys).ends_with("ESC") ? keys::Esc : keys::Enter) << c.keys;
        EXPECT_EQ(a, c.a) << c.keys;
        EXPECT_EQ(b, c.b) << c.keys;
        EXPECT_EQ(ui.console.pending(), 0u) << c.keys;
    }
}

TEST_F(FormTest, SwitchTogglesBySpaceAndByClickOnItsRow) {
    std::string mask = "*.*";
    bool add = false;
    // The long label moves the value column to its length + 3.
    const Form f = form({field("Select :", &mask), yesNo("Add Selection to list ?", &add)});
    ui.keys("Tab Space Space Space");
    ui.console.push_bytes(click(6, 4));  // a click on the switch row toggles it
    ui.console.push_bytes(click(6, 3));  // back to the field, the switch untouched
    ui.keys("ESC");
    EXPECT_EQ(runForm(f), keys::Esc);
    EXPECT_FALSE(add);  // three Spaces and one click

    ui.console.push_bytes(click(20, 4));
    ui.console.set_dry_handler([&] {
        EXPECT_EQ(ui.console.find_text("Add Selection to list ?  [YES]"), (CellPos{5, 4}));
        EXPECT_EQ(ui.console.find_text("< RETURN > < TAB > < SHIFT TAB > < ESC >"),
                  (CellPos{5, 6}));
    });
    EXPECT_EQ(runForm(f), keys::Esc);  // a dry queue reads as ESC
    EXPECT_TRUE(add);
}

TEST_F(FormTest, KeyLineIsClickable) {
    std::string a = "A", b = "B";
    // The key line is the last interior row: item rows 3, 4, the separator 5, the line 6.
    ui.console.push_bytes(click(4 + 13, 6));  // < TAB >
    ui.keys("x");
    ui.console.push_bytes(click(4 + 3, 6));  // < RETURN >
    EXPECT_EQ(runForm(form({field("First", &a), field("Second", &b)})), keys::Enter);
    EXPECT_EQ(b, "x");
    ui.console.push_bytes(click(4 + 38, 5));  // < ESC >, one item higher
    EXPECT_EQ(runForm(form({field("First", &a)})), keys::Esc);
}

TEST_F(FormTest, NumberFieldTakesDigitsOnlyAndRestoresTheTextFilter) {
    std::string count = "7";
    ui.keys("1 a \xC3\xBC 2 Enter");
    EXPECT_EQ(runForm(form({field("Count", &count, FormItemType::Number)})), keys::Enter);
    EXPECT_EQ(count, "12");
    EXPECT_EQ(charFilter(), CharFilter::Text);
}

TEST_F(FormTest, ButtonResultDecidesWhatFollows) {
    struct Case {
        int result;
        const char* keys;
        KeyCode want;
        int calls;
    };
    const Case cases[] = {
        {0, "Tab Enter", keys::Esc, 1},                // 0 ends the form as ESC
        {1, "Tab Enter Enter", keys::Enter, 1},        // the next key goes on: Enter ends it
        {9, "Tab Enter Tab Enter ESC", keys::Esc, 2},  // 9 starts over on the first item
    };
    for (const Case& c : cases) {
        std::string name = "n";
        int calls = 0;
        FormItem button;
        button.label = "< Details >";
        button.type = FormItemType::Button;
        button.action = [&](const std::string& label) {
            EXPECT_EQ(label, "< Details >");
            ++calls;
            return c.result;
        };
        ui.keys(c.keys);
        EXPECT_EQ(runForm(form({field("Name", &name), button})), c.want) << c.result;
        EXPECT_EQ(calls, c.calls) << c.result;
        EXPECT_EQ(ui.console.pending(), 0u) << c.result;
    }
}

}  // namespace
}  // namespace vx
