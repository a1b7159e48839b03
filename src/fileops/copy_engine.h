// The copy and move engine: single files, explicit names or a mask in one directory,
// whole trees, and moves, with the overwrite decision, the free-space check and the
// progress and cancel polling. It draws nothing and words nothing: the caller hands in
// the questions, the progress sink, the cancel check and the reporter, which gets
// structured reports (the dialogs supply screen versions that word them, tests scripted
// ones). Every entry point returns an OpResult. A copy never writes the real target
// directly: it fills a hidden temporary file beside it and renames that over the target
// when complete.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/op_result.h"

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

// The result numbers of the copy engine, as a failed move shows them after "R:"
// (copy_result_code).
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

// Something the engine has for the user; copy_message words it.
//  - a failed result: its step says which message ("File open error", " Write error ! ",
//    " Disk X: full !", ...), its path where;
//  - a cancelled result with `partial`: a target written in place may hold part of the
//    copy (`target`);
//  - `move`: a move failed as a whole, `source` -> `target`, with the result numbers of
//    `result` (its code and errno).
// A cycle names `source` and `target` (the destination); `partial` after a read or
// write failure adds the partial-file line for `target`.
struct CopyReport {
    OpResult result;
    std::string source;
    std::string target;
    bool partial = false;
    bool move = false;
};

// The kCopy* number of a result: 0 done; 4096 skipped (4099 by No); 4098 cancelled by
// the Cancel answer, 8 by the cancel check; for failures 1 source, 2 destination,
// 3 write, 4 same file or cycle, 5 read, 6 bad path, 7 disk full.
int copy_result_code(const OpResult& result);

struct CopyHooks {
    // The overwrite question; absent: every question answers yes.
    std::function<Choice(const OverwriteQuestion&)> ask_overwrite;
    // " File '%s' is readonly ! ": all and yes replace the file; absent: no.
    std::function<Choice(const std::string& destination)> ask_read_only;
    // After a failed file inside a tree walk: true stops the walk (" Cancel operation ? ").
    std::function<bool(const OpResult& result)> stop_after_error;
    std::function<void(const CopyProgress&)> progress;
    // Polled after each file and after each piece (a few MB) of one; true cancels. While
    // the program is shutting down (SIGTERM, SIGHUP) the engine cancels by itself and
    // calls none of the questions, the error check or the reporter.
    std::function<bool()> cancel_requested;
    // Every message the engine has for the user, as a structured report.
    std::function<void(const CopyReport& report)> report;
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
    // the rest of the call. The result is the last file's.
    OpResult copy_names(const std::string& directory, const std::vector<std::string>& names,
                        const std::string& destination, unsigned mode);
    // Copies the files of `directory` whose names pass `mask` (the mask rules of the
    // panels, without regard to case).
    OpResult copy_mask(const std::string& directory, const std::string& mask,
                       const std::string& destination, unsigned mode);
    // Copies one file to the full target path.
    OpResult copy_file(const std::string& source, const std::string& destination, unsigned mode);

    // Copies the directory `directory` with its whole tree into `destination`, where it
    // becomes destination/<its name>: every subdirectory, and the files and links whose
    // names pass `mask`. Links are recreated, never followed. With `move` each source is
    // removed once its copy is complete, and each emptied source directory after it.
    // The result is the last failure, or (failed at step cancel_check) a walk that the
    // cancel check cut short.
    OpResult copy_tree(const std::string& directory, const std::string& mask,
                       const std::string& destination, bool move);

    // Moves `source` (a file, link, special file or directory) into the directory
    // `destination_directory` under its own name. `confirmed` says the overwrite
    // question has been answered Yes or All already.
    OpResult move_entry(const std::string& source, const std::string& destination_directory,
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
    struct FileCopy;
    // `known` is the source's status when the caller has it already.
    OpResult copy_found(const std::string& source, const std::string& destination, unsigned mode,
                        Answer& answer, const struct stat* known = nullptr);
    // The copy of one regular file, in steps.
    OpResult copy_one(const std::string& source, const std::string& destination, unsigned mode,
                      bool destination_present);
    OpResult check_target(FileCopy& f);
    OpResult open_source(FileCopy& f);
    OpResult check_space(FileCopy& f);
    OpResult open_target(FileCopy& f);
    void copy_data(FileCopy& f);
    bool clone_data(FileCopy& f);
    void copy_extents(FileCopy& f);
    void copy_tail(FileCopy& f);
    ssize_t copy_piece(FileCopy& f, std::uint64_t pos, std::size_t want, bool range);
    void finish_target(FileCopy& f);
    OpResult abandon(FileCopy& f);

    OpResult move_file(const std::string& source, const std::string& target, bool confirmed);
    OpResult move_across(const std::string& source, const std::string& target, bool confirmed);
    OpResult merge_directory(const std::string& source, const std::string& target);
    OpResult walk(const std::string& directory, const std::string& target, bool move, int depth);
    OpResult make_walk_target(const std::string& directory, const std::string& target,
                              struct stat& target_st);
    OpResult walk_entry(const std::string& source, const std::string& dest, const struct stat& st);
    OpResult copy_special(const std::string& source, const std::string& target,
                          const struct stat& st);
    OpResult copy_link(const std::string& source, const std::string& target);
    bool poll_cancel(bool force);
    // Hands a report to the hook (never while shutting down).
    void report(CopyReport report);
    // Reports a failed result, keeps its errno for a move's report, and returns it.
    OpResult fail(OpResult result);
    OpResult move_failed(const std::string& source, const std::string& target, OpResult result);
    void not_deleted(const std::string& source);

    CopyHooks hooks_;
    CopyOptions options_;
    Answer remembered_ = Answer::proceed;
    bool only_new_ = false;
    bool cancelled_ = false;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vx
