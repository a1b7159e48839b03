// The copy and move engine: single files, explicit names or a mask in one directory,
// whole trees, and moves, with the overwrite decision, the free-space check and the
// progress and cancel polling. It draws nothing: the caller hands in the questions, the
// progress sink, the cancel check and the error reporter (the dialogs supply screen
// versions, tests scripted ones). A copy never writes the real target directly: it fills
// a hidden temporary file beside it and renames that over the target when complete.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Copy mode bits.
inline constexpr unsigned kCopyIntoDirectory = 0x01;  // the destination is a directory
inline constexpr unsigned kCopyKeepWindow = 0x04;     // leave the progress window open
inline constexpr unsigned kCopyQuiet = 0x20;          // no progress at all
inline constexpr unsigned kCopyContinueForm = 0x40;   // the overwrite question's continue form
inline constexpr unsigned kCopyRemember = 0x80;       // start from and keep the remembered answer

// Overwrite answers; the engine results share the codes 4096, 4098 and 4099.
enum class Answer : int {
    proceed = 0,
    skip = 4096,
    all = 4097,
    cancel = 4098,
    no = 4099,
    yes = 4100,
};

// Engine results.
inline constexpr int kCopyDone = 0;
inline constexpr int kCopySourceError = 1;  // source missing or unreadable, other failures
inline constexpr int kCopyDestinationError = 2;
inline constexpr int kCopyWriteError = 3;
inline constexpr int kCopySameFile = 4;
inline constexpr int kCopyReadError = 5;
inline constexpr int kCopyBadPath = 6;
inline constexpr int kCopyDiskFull = 7;
inline constexpr int kCopyCancelled = 8;
inline constexpr int kCopySkipped = 4096;
inline constexpr int kCopyCancelAnswer = 4098;
inline constexpr int kCopyNotCopied = 4099;

// What the user chose in the overwrite question (or the read-only question).
enum class Choice { skip, all, cancel, yes, no, only_new };

// One overwrite question: both names with what is known about them (lstat-free: the
// status a copy would use). `level` 1 asks only about an existing target, 2 about every
// file; `continue_form` picks the text ending in "Continue execution ?".
struct OverwriteQuestion {
    std::string source;
    std::string destination;
    bool source_exists = false;
    bool destination_exists = false;
    struct stat source_stat {};
    struct stat destination_stat {};
    int level = 1;
    bool continue_form = false;
};

// Where a copy stands, for the progress window.
struct CopyProgress {
    std::string source;
    std::string destination;
    std::uint64_t size = 0;
    std::uint64_t done = 0;
    int retry = 0;          // the attempt number of a read that returned nothing, from 2
    bool starting = false;  // the first report of a file
    bool skipping = false;  // "Skipping : " the source
};

struct CopyHooks {
    // The overwrite question; absent: every question answers yes.
    std::function<Choice(const OverwriteQuestion&)> ask_overwrite;
    // " File '%s' is readonly ! ": all and yes replace the file; absent: no.
    std::function<Choice(const std::string& destination)> ask_read_only;
    // After a failed file inside a tree walk: true stops the walk (" Cancel operation ? ").
    std::function<bool(int result)> stop_after_error;
    std::function<void(const CopyProgress&)> progress;
    // Polled after each file and after each piece (a few MB) of one; true cancels. While
    // the program is shutting down (SIGTERM, SIGHUP) the engine cancels by itself and
    // calls none of the questions, the error check or the reporter.
    std::function<bool()> cancel_requested;
    // Every message the engine has for the user, with its exact text.
    std::function<void(const std::string& message)> report;
};

struct CopyOptions {
    bool confirm_overwrite = true;     // " Confirmation before overwriting existing files"
    bool overwrite_read_only = false;  // " Overwrite readonly files"
    bool copy_attributes = false;      // " Copy file attributes with files "
};

// The copy options the preferences give.
CopyOptions copy_options_from_preferences();

// Whether the destination is older: real modification times, to the nanosecond.
bool destination_is_older(const struct timespec& destination, const struct timespec& source);

// Whether `inner` is `outer` or lies below it, comparing real paths component by
// component (links resolved; a part that does not exist yet is taken as written).
bool path_is_inside(const std::string& inner, const std::string& outer);

// One engine session per command: the remembered answer, the Only-new flag and the
// cancel flag live here, with the buffers and the per-directory-pair facts.
class CopySession {
public:
    CopySession(CopyHooks hooks, CopyOptions options);
    ~CopySession();
    CopySession(const CopySession&) = delete;
    CopySession& operator=(const CopySession&) = delete;

    // Copies the named files of `directory` (names are names, never patterns) to
    // `destination`: a directory with kCopyIntoDirectory, else the full target path.
    // Directories among the names are passed over. Yes answers for one file, All for
    // the rest of the call.
    int copy_names(const std::string& directory, const std::vector<std::string>& names,
                   const std::string& destination, unsigned mode);
    // Copies the files of `directory` whose names pass `mask` (the mask rules of the
    // panels, without regard to case).
    int copy_mask(const std::string& directory, const std::string& mask,
                  const std::string& destination, unsigned mode);
    // Copies one file to the full target path.
    int copy_file(const std::string& source, const std::string& destination, unsigned mode);

    // Copies the directory `directory` with its whole tree into `destination`, where it
    // becomes destination/<its name>: every subdirectory, and the files and links whose
    // names pass `mask`. Links are recreated, never followed. With `move` each source is
    // removed once its copy is complete, and each emptied source directory after it.
    int copy_tree(const std::string& directory, const std::string& mask,
                  const std::string& destination, bool move);

    // Moves `source` (a file, link, special file or directory) into the directory
    // `destination_directory` under its own name. `confirmed` says the overwrite
    // question has been answered Yes or All already.
    int move_entry(const std::string& source, const std::string& destination_directory,
                   bool confirmed);

    // The overwrite question with the Only-new rule: asks through the hook, or answers
    // from the Only-new flag.
    Answer ask_overwrite(const std::string& source, const std::string& destination, int level,
                         bool continue_form);

    // The remembered answer and the Only-new flag; commands clear them when they start.
    void clear_answers();
    Answer remembered_answer() const { return remembered_; }
    void set_remembered_answer(Answer a) { remembered_ = a; }
    bool only_new() const { return only_new_; }
    bool cancelled() const { return cancelled_; }
    void clear_cancel() { cancelled_ = false; }

private:
    struct Impl;
    // `known` is the source's status when the caller has it already.
    int copy_found(const std::string& source, const std::string& destination, unsigned mode,
                   Answer& answer, const struct stat* known = nullptr);
    int copy_one(const std::string& source, const std::string& destination, unsigned mode,
                 bool destination_present);
    int move_file(const std::string& source, const std::string& target, bool confirmed);
    int move_across(const std::string& source, const std::string& target, bool confirmed);
    int merge_directory(const std::string& source, const std::string& target);
    int walk(const std::string& directory, const std::string& target, bool move, int depth);
    int copy_special(const std::string& source, const std::string& target, const struct stat& st);
    int copy_link(const std::string& source, const std::string& target);
    bool poll_cancel(bool force);
    void report(const std::string& message);

    CopyHooks hooks_;
    CopyOptions options_;
    Answer remembered_ = Answer::proceed;
    bool only_new_ = false;
    bool cancelled_ = false;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vx
