// What the file panels show and ask while a directory is read: the " Reading directory   "
// box and the Esc question " Cancel operation ? ". The panel forms of read_directory,
// refresh_directory and read_from_source (declared in directory_reader.h) run the
// reading with these.
#pragma once

#include "panels/directory_reader.h"
#include "ui/window.h"

namespace vx {

// The reading box for the life of the object, when `show` is set.
class ReadingBox {
public:
    explicit ReadingBox(bool show);
    ~ReadingBox();
    ReadingBox(const ReadingBox&) = delete;
    ReadingBox& operator=(const ReadingBox&) = delete;

private:
    WindowSlot slot_;
};

// The hooks of a panel read: with options.ask_on_escape, Esc (or Ctrl-C) asks
// " Cancel operation ? " and Yes stops the read; the keyboard is looked at only now and
// then, so the question costs nothing per entry. Without it, no hooks.
ReadHooks reading_hooks(const ReadOptions& options);

}  // namespace vx
