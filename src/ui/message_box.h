// The modal boxes that tell the user something or ask a short question: the message
// box, the information box, yes/no and choice questions, the hint line, the break-in
// question of long operations and the error box that the out-of-memory report uses.
#pragma once

#include <string_view>

#include "platform/key_code.h"
#include "ui/window.h"

namespace vx {

// Every box takes its text already formatted; the ...f forms format it printf-style
// first. Texts are UTF-8, may hold line feeds, and a caret marks the next character as
// a hotkey letter (it is hidden and the letter drawn in the Hotkey colour). A box never
// leaves the screen: a line too wide has its longest words (paths, names) shortened from
// the left behind a "~", then is wrapped; lines beyond the screen's height are left off
// and the last one shown ends in "~".

// Shows the text and "Press any key !", waits for a key and returns it (0 when the box
// could not be opened).
KeyCode showMessage(std::string_view text);
KeyCode showMessagef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Opens an information box with the text and returns at once, leaving it current;
// 0, or -1 when it could not be opened. closeInfoBox destroys it (if it is open).
int openInfoBox(WindowSlot& slot, std::string_view text);
int openInfoBoxf(WindowSlot& slot, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void closeInfoBox(WindowSlot& slot);

// An information box that stays for 320 ms (the text is cut to 99 bytes).
void flashInfo(std::string_view text);
void flashInfof(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A question with the buttons "< No >" and "< Yes >": 'Y', 'N', or 0 after Esc.
// preselect 1 highlights Yes first, anything else No.
char askYesNo(int preselect, std::string_view text);
char askYesNof(int preselect, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A question with the buttons of one line such as "   < ^Skip >   < ^All >": the
// chosen button's hotkey letter in upper case, or 0 after Esc.
char askChoice(std::string_view buttons, std::string_view text);
char askChoicef(std::string_view buttons, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// A one-line box at the bottom right of the screen (mode 1) or right-aligned on the
// bottom frame line of the current window (other modes); waits for a key.
KeyCode hintBox(int mode, std::string_view text);
KeyCode hintBoxf(int mode, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Hotkey text at interior position (x, y) of the current window, or at its cursor,
// over at most the window's width (the text is cut to 799 bytes).
void windowPrint(int x, int y, std::string_view text);
void windowPrintf(int x, int y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void windowPrintHere(std::string_view text);
void windowPrintfHere(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The break-in question of long operations. askCancel asks " Cancel operation ? " (Yes
// preselected) and is true for Yes. breakIn is what an operation calls after each item:
// a rate-limited look at the keyboard (Esc, Ctrl-C or an interrupt signal), then
// askCancel. askContinue asks " Continue ? " (Yes preselected) and is true for Yes.
// Once the program is told to end (SIGTERM, SIGHUP), askCancel and breakIn are true at
// once and every other box returns its Esc answer without waiting for a key.
bool askCancel();
bool breakIn();
bool askContinue();

// The error box (Error colour, title " ERROR "). prepareErrorBox opens and hides it once
// at start, so that openErrorBox later re-opens the kept record without needing memory.
// false when the box could not be made.
bool prepareErrorBox();
bool errorBoxPrepared();
void openErrorBox();
void closeErrorBox();
// For tests: frees the error box record, so the next prepareErrorBox makes a new one,
// and takes the report back from the window toolkit.
void resetErrorBoxForTests();

// Reads keys until one that answers a box: the shift-state and wake-up pseudo-keys,
// pastes and the mouse wheel do not. Esc when there is no key reader or the program is
// told to end.
KeyCode readAnswerKey();

}  // namespace vx
