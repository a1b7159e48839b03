// Forms: one window holding labelled text and number fields, yes/no switches, buttons,
// text lines and separators, one item per row, with the focus moved between them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_code.h"

namespace vx {

enum class FormItemType : std::uint32_t {
    Text = 1,       // a text field
    Switch = 2,     // a yes/no switch
    Line = 3,       // a text line; never holds the focus
    Button = 4,     // Enter calls its action
    Separator = 5,  // a separator line; never holds the focus
    Number = 6,     // a text field that takes digits only
};

struct FormItem {
    std::string label;
    FormItemType type = FormItemType::Line;
    std::string* text = nullptr;  // Text and Number: edited in place
    int maxLength = 0;            // Text and Number: as editLine's maxLength (bytes)
    bool* yes = nullptr;          // Switch: edited in place
    // Button: called with the label on Enter. 0 ends the form as ESC, 9 starts it over
    // on the first item, anything else reads one more key and goes on with it.
    std::function<int(const std::string& label)> action;
    int helpTopic = 0;  // the form window's help topic while the item has the focus
};

struct Form {
    int x = 1, y = 1;     // 1-based position of the window
    int innerWidth = 0;   // the window is innerWidth + 3 wide; grown to the widest line
    int valueColumn = 0;  // where values start; grown past the longest field label
    std::string title;
    // The items in display order. runForm adds the separator and the line of keys
    // "< RETURN > < TAB > < SHIFT TAB > < ESC >" below them.
    std::vector<FormItem> items;
};

// The line of keys that closes every form; its four parts are clickable.
inline constexpr const char* kFormKeyLine = "< RETURN > < TAB > < SHIFT TAB > < ESC >";

// Shows and runs the form; returns Enter or ESC (0 when the window could not be opened).
// The values are changed in place as they are edited, also when the form ends with ESC.
KeyCode runForm(const Form& form);

}  // namespace vx
