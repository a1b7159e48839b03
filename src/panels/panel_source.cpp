/*
 * Three stateless list sources, each built once and shared by every panel that uses that kind. The
 * directory source hands reading and refreshing to the directory reader, and takes entering and
 * leaving from the panel's path. The search-result and archive sources read nothing and go
 * nowhere. They differ only in the actions they allow and, for archives, in where copied files
 * land.
 */
#include "panels/panel_source.h"

#include "panels/directory_reader.h"
#include "panels/panel.h"
#include "platform/file_services.h"

namespace vx {

// By default, files copied into a list go to the panel's own directory.
std::string PanelSource::copy_target(const Panel& panel) const { return panel.path; }

namespace {

class DirectorySource final : public PanelSource {
public:
    // A directory list allows every action except deleting archive members.
    bool allows(SourceAction action) const override { return action != SourceAction::DeleteMembers; }
    int read(Panel& panel, const ReadOptions& options) const override { return read_directory(panel, options); }
    int refresh(Panel& panel, const ReadOptions& options) const override {
        return refresh_directory(panel, options);
    }
    // Enter goes to the node's name joined onto the panel's directory.
    std::optional<std::string> enter(const Panel& panel, const EntryNode& node) const override {
        return fs::join(panel.path, node.name());
    }
    std::optional<std::string> leave(const Panel& panel) const override {
        // The root has no parent, so ".." there keeps the list where it is.
        if (panel.path == "/") return std::nullopt;
        return fs::parent_path(panel.path);
    }
};

class EntryListSource final : public PanelSource {
public:
    // Only these five actions are allowed. Changing directory, renaming, re-reading and the rest
    // are refused.
    bool allows(SourceAction action) const override {
        switch (action) {
            case SourceAction::HalfHeight:
            case SourceAction::StoredDirectories:
            case SourceAction::Attributes:
            case SourceAction::MakeDirectory:
            case SourceAction::DeleteFiles: return true;
            default: return false;
        }
    }
    // This switches the short form's column width, the counter block and the Long form's full
    // paths for this kind of list.
    bool many_directories() const override { return true; }
    // The result is what was found; reading the place again would replace it.
    int read(Panel&, const ReadOptions&) const override { return 0; }
    // A refresh also returns 0 and leaves the found entries untouched.
    int refresh(Panel&, const ReadOptions&) const override { return 0; }
    std::optional<std::string> enter(const Panel&, const EntryNode&) const override { return std::nullopt; }
    std::optional<std::string> leave(const Panel&) const override { return std::nullopt; }
};

class ArchiveSource final : public PanelSource {
public:
    bool allows(SourceAction action) const override {
        // Only these three actions are allowed. Copying out is not an action listed here, so it is
        // never refused.
        return action == SourceAction::DeleteMembers || action == SourceAction::DriveInformation ||
               action == SourceAction::WakeUpReRead;
    }
    // Files copied into an archive go to the path inside it.
    std::string copy_target(const Panel& panel) const override { return panel.mask_path; }
    int read(Panel&, const ReadOptions&) const override { return 0; }
    int refresh(Panel&, const ReadOptions&) const override { return 0; }
    std::optional<std::string> enter(const Panel&, const EntryNode&) const override { return std::nullopt; }
    std::optional<std::string> leave(const Panel&) const override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<const PanelSource> directory_source() {
    // The function-local static is created on the first call, with thread-safe initialisation.
    // Every later call returns the same object.
    static const auto source = std::make_shared<const DirectorySource>();
    return source;
}

std::shared_ptr<const PanelSource> entry_list_source() {
    static const auto source = std::make_shared<const EntryListSource>();
    return source;
}

std::shared_ptr<const PanelSource> archive_source() {
    static const auto source = std::make_shared<const ArchiveSource>();
    return source;
}

}  // namespace vx
