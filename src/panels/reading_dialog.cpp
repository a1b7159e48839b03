// The reading box and the Esc question around the directory reader.
#include "panels/reading_dialog.h"

#include <string_view>

#include "ui/message_box.h"

namespace vx {

namespace {

constexpr std::string_view kReadingText = " Reading directory   ";

}  // namespace

ReadingBox::ReadingBox(bool show) {
    if (show) openInfoBox(slot_, kReadingText);
}

ReadingBox::~ReadingBox() {
    if (slot_) closeInfoBox(slot_);
}

ReadHooks reading_hooks(const ReadOptions& options) {
    ReadHooks hooks;
    if (options.ask_on_escape) hooks.cancel = [] { return breakIn(); };
    return hooks;
}

int read_directory(Panel& panel, const ReadOptions& options) {
    ReadingBox box(options.reading_box);
    return read_directory(panel, options, reading_hooks(options)).error;
}

// The first panel's options decide on the box and the question.
int read_directory(Panel& panel, const ReadOptions& options, Panel& twin,
                   const ReadOptions& twin_options) {
    ReadingBox box(options.reading_box);
    return read_directory(panel, options, twin, twin_options, reading_hooks(options)).error;
}

// A refresh shows no box.
int refresh_directory(Panel& panel, const ReadOptions& options) {
    return refresh_directory(panel, options, reading_hooks(options)).error;
}

void read_from_source(Panel& panel, const EntrySource& source, const ReadOptions& options) {
    ReadingBox box(options.reading_box);
    read_from_source(panel, source, options, reading_hooks(options));
}

}  // namespace vx
