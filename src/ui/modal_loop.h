// The skeleton every full screen runs on (the panel screen now; the viewer, the editor
// and the tree window next): it reads one key at a time, carries out a resize that
// waited for a box to close, asks about an outside interrupt, calls the key-wait hook,
// and ends with an outcome. Screens nest: each loop restores what it changed in the key
// reader when it ends.
#pragma once

#include <functional>

#include "platform/key_code.h"

namespace vx {

class ModalLoop {
public:
    virtual ~ModalLoop() = default;

    // Runs until the screen leaves; returns its outcome.
    int run();

    bool leaving() const { return leave_; }
    int outcome() const { return outcome_; }
    // Ends the loop after the current key with `outcome`.
    void leave(int outcome) {
        leave_ = true;
        outcome_ = outcome;
    }

protected:
    // The first drawing, and again after each resize.
    virtual void lay_out() = 0;
    // The next key; a key with no value means "nothing to do" (read again).
    virtual KeyCode read_key();
    // Carries out one key.
    virtual void dispatch(KeyCode key) = 0;
    // After each key that was carried out and did not end the loop.
    virtual void after_key() {}
    // Before the first lay-out and after the last key (the key reader is still the loop's).
    virtual void begin() {}
    virtual void end() {}
    // An outside SIGINT: " Abort program " is asked; Yes ends the program with 130.
    virtual void interrupted();

private:
    bool leave_ = false;
    int outcome_ = 0;
};

// How many modal loops are running now, the innermost included.
int running_modal_loops();

// Called each time a loop is about to wait for its next key; the screen tests look at
// the screen and queue the next keys from here. Empty: nothing is called.
void set_key_wait_hook(std::function<void()> hook);

// Forgets the hook (state reset between tests).
void reset_modal_loops();

}  // namespace vx
