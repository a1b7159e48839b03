// Helpers for the entry records.
#include "panels/file_entry.h"

namespace vx {

FileEntry parent_entry() {
    FileEntry e;
    e.name = "..";
    e.attributes = kEntryDirectory;
    return e;
}

}  // namespace vx
