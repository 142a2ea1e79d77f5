// Every file a panelhost command writes (traces, recordings, raw samples,
// pictures, the panel configuration, the guide) goes through here, so that
// one rule holds for all of them:
//
// - "-" is standard output, written as it goes;
// - a regular file, or a name not yet taken, is written under a temporary
//   name in the same folder (NAME.partial-PID) and renamed over NAME only
//   once complete, so that a failure leaves NAME as it was; a stop from
//   outside (Ctrl-C, SIGTERM) removes the temporary file;
// - a symbolic link is followed: its target gets the same treatment, and the
//   link stays a link;
// - a FIFO or a character device (a pipe, /dev/null, a terminal) cannot be
//   replaced and is written in place;
// - anything else (a folder, a block device, a socket) is refused.
//
// Every write, the final flush and the close are checked; a failure is
// reported once, naming the output.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace panelhost {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output never committed is abandoned: its temporary file is removed.
    ~OutputFile();

    // Opens `path` for writing by the rule above; false with *error naming it.
    bool open(const std::string& path, std::string* error);
    // Appends bytes; false (and remembered) once a write has failed.
    bool write(const void* data, std::size_t bytes);
    bool write(const std::string& s) { return write(s.data(), s.size()); }
    // The open stream, for code that writes a FILE* itself (libpng); its
    // errors are caught by commit().
    std::FILE* stream() const { return f_; }
    // Whether the output is written in place (standard output, a FIFO, a device).
    bool in_place() const { return in_place_; }
    const std::string& path() const { return path_; }
    // Whether a write has failed, and the message that says so.
    bool failed() const { return failed_; }
    std::string failure() const { return why("cannot write"); }

    // Flushes and closes (and renames into place); false with *error naming
    // the output when anything written failed to reach it.
    bool commit(std::string* error);
    // Drops what was written (a temporary file is removed; in place, the
    // stream is closed).
    void abandon();

private:
    std::string why(const char* what) const;

    std::string path_;     // as given, for messages
    std::string target_;   // the file renamed over (a symbolic link's target)
    std::string temp_;     // empty when written in place
    std::FILE* f_ = nullptr;
    bool in_place_ = false;
    bool failed_ = false;
    int error_ = 0;        // errno of the first failure
    int stop_id_ = -1;     // the temporary file, removed should the process be stopped (sys::remove_on_stop)
};

// Writes `bytes` as the whole of `path` by the rule above.
bool write_output(const std::string& path, const std::string& bytes, std::string* error);

// A file a command reads or writes, named for messages ("--trace", "the scenario").
struct NamedPath {
    std::string what;
    std::string path;
};

// Checked before anything runs: no output names one of the inputs (its own
// scenario, the WAV it reads) or another output, by name, link or hard link.
// Returns the message to print, or "" when the outputs are all distinct.
std::string output_clash(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs);

}  // namespace panelhost
