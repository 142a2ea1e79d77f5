// What panelhost's commands do to the files they write: a regular file is
// replaced only when complete, anything that cannot be replaced (a link's
// target, a pipe, a device, standard output) is written in place, an output
// never overwrites an input, and a write that fails says so with exit 1.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/e2e/e2e_util.h"

namespace {

namespace fs = std::filesystem;
using e2e::Scratch;

const char* one_frame = R"({"gauges": ["CLK"], "steps": [{"frames": 2}]})";

// Runs a shell command line (for redirections the helper does not offer).
int shell(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool partial_left(const Scratch& s) {
    for (const auto& e : fs::recursive_directory_iterator(s.dir))
        if (e.path().filename().string().find(".partial") != std::string::npos)
            return true;
    return false;
}

// Outputs that cannot be written: exit 1 naming the output, nothing left
// looking finished, an earlier file of that name kept as it was.
TEST(Outputs, AFailedWriteExitsOneNamingTheOutput) {
    struct Case {
        const char* what;
        std::vector<std::string> args;   // "S/" is the scratch folder
        const char* names;               // the output the message names
    } cases[] = {
        {"trace on a full device", {"run", "S/s.json", "--trace", "/dev/full"}, "/dev/full"},
        {"audio on a full device", {"run", "S/s.json", "--trace", "S/t.jsonl", "--audio", "/dev/full"}, "/dev/full"},
        {"trace into a missing folder", {"run", "S/s.json", "--trace", "S/no/t.jsonl"}, "S/no/t.jsonl"},
        {"trace onto a folder", {"run", "S/s.json", "--trace", "S/dir"}, "is a folder"},
        {"audio into a missing folder", {"run", "S/s.json", "--trace", "S/t.jsonl", "--audio", "S/no/a.wav"},
         "S/no/a.wav"},
        {"raw samples on a full device", {"wave", "S/a.wav", "--pcm", "/dev/full"}, "/dev/full"},
        {"picture on a full device", {"render", "CLK", "--out", "/dev/full"}, "/dev/full"},
        {"panel files into a plain file", {"panel-cfg", "--out", "S/s.json"}, "s.json"},
    };
    for (const auto& c : cases) {
        Scratch s;
        e2e::write_file(s / "s.json", one_frame);
        e2e::write_file(s / "t.jsonl", "earlier\n");
        e2e::write_file(s / "a.wav", e2e::slurp(fs::path(COCKPIT_SOURCE_DIR) / "tests/fuzz/corpus/wave/pcm16.wav"));
        fs::create_directories(s / "dir");
        std::vector<std::string> args;
        for (auto a : c.args)
            args.push_back(a.rfind("S/", 0) == 0 ? (s / a.substr(2)).string() : a);
        auto r = e2e::panelhost(args, s);
        std::string names = std::string(c.names).rfind("S/", 0) == 0 ? (s / (c.names + 2)).string() : c.names;
        EXPECT_EQ(r.code, std::string(c.args[0]) == "wave" ? 2 : 1) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(names), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(e2e::slurp(s / "t.jsonl"), "earlier\n") << c.what;
        EXPECT_FALSE(partial_left(s)) << c.what;
    }
}

// A trace to standard output that cannot all be written fails too.
TEST(Outputs, StandardOutputThatCannotBeWrittenFails) {
    Scratch s;
    e2e::write_file(s / "s.json", one_frame);
    std::string cmd = e2e::shell_quote(PANELHOST_PATH) + " run " + e2e::shell_quote((s / "s.json").string()) +
                      " >/dev/full 2>" + e2e::shell_quote((s / "err").string());
    EXPECT_EQ(shell(cmd), 1);
    EXPECT_NE(e2e::slurp(s / "err").find("standard output: cannot write"), std::string::npos) << e2e::slurp(s / "err");
}

// An output that names an input, or another output, is refused before
// anything runs, however it is named.
TEST(Outputs, AnOutputNeverOverwritesAnInput) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"trace onto the scenario", {"run", "S/s.json", "--trace", "S/s.json"}, "would overwrite the scenario"},
        {"trace through a link to the scenario", {"run", "S/s.json", "--trace", "S/link.json"},
         "would overwrite the scenario"},
        {"trace through a hard link", {"run", "S/s.json", "--trace", "S/hard.json"}, "would overwrite the scenario"},
        {"trace by another spelling", {"run", "S/s.json", "--trace", "S/dir/../s.json"},
         "would overwrite the scenario"},
        {"audio onto the scenario", {"run", "S/s.json", "--audio", "S/s.json"}, "would overwrite the scenario"},
        {"audio to standard output beside the trace", {"run", "S/s.json", "--audio", "-"}, "name the same file"},
        {"trace and audio alike", {"run", "S/s.json", "--trace", "S/x", "--audio", "S/x"}, "name the same file"},
        {"trace and audio, one new file spelt two ways", {"run", "S/s.json", "--trace", "S/x", "--audio", "S/dir/../x"},
         "name the same file"},
        {"samples onto the WAV file", {"wave", "S/a.wav", "--pcm", "S/a.wav"}, "would overwrite the WAV file"},
        {"picture onto its variables", {"render", "--vars", "S/v.json", "--out", "S/v.json"}, "would overwrite --vars"},
    };
    for (const auto& c : cases) {
        Scratch s;
        e2e::write_file(s / "s.json", one_frame);
        e2e::write_file(s / "v.json", R"({"0x49": 1})");
        e2e::write_file(s / "a.wav", e2e::slurp(fs::path(COCKPIT_SOURCE_DIR) / "tests/fuzz/corpus/wave/pcm16.wav"));
        fs::create_directories(s / "dir");
        fs::create_symlink(s / "s.json", s / "link.json");
        fs::create_hard_link(s / "s.json", s / "hard.json");
        std::vector<std::string> args;
        for (auto a : c.args)
            args.push_back(a.rfind("S/", 0) == 0 ? (s / a.substr(2)).string() : a);
        std::string before_s = e2e::slurp(s / "s.json"), before_v = e2e::slurp(s / "v.json"),
                    before_a = e2e::slurp(s / "a.wav");
        auto r = e2e::panelhost(args, s);
        EXPECT_EQ(r.code, 2) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(e2e::slurp(s / "s.json"), before_s) << c.what;
        EXPECT_EQ(e2e::slurp(s / "v.json"), before_v) << c.what;
        EXPECT_EQ(e2e::slurp(s / "a.wav"), before_a) << c.what;
        EXPECT_TRUE(fs::is_symlink(s / "link.json")) << c.what;
    }
}

// "-" is standard output, not the file of that name in the current folder:
// the trace on standard output and the audio into a file called "-" (as
// "./-") are two outputs, both written, the second run as the first.
TEST(Outputs, AFileNamedDashIsNotStandardOutput) {
    Scratch s;
    e2e::write_file(s / "s.json", one_frame);
    std::string cmd = "cd " + e2e::shell_quote(s.dir.string()) + " && " + e2e::shell_quote(PANELHOST_PATH) +
                      " run s.json --trace - --audio ./- >trace.jsonl 2>err";
    for (const char* run : {"the first run", "the run again, the file \"-\" there"}) {
        SCOPED_TRACE(run);
        fs::remove(s / "trace.jsonl");
        ASSERT_EQ(shell(cmd), 0) << e2e::slurp(s / "err");
        EXPECT_EQ(e2e::slurp(s / "-").substr(0, 4), "RIFF");
        EXPECT_NE(e2e::slurp(s / "trace.jsonl").find("\"frame\""), std::string::npos) << e2e::slurp(s / "trace.jsonl");
    }
}

// What is not a plain file is written in place, never replaced: a link stays
// a link (its target written), a pipe is fed, a device stays a device.
TEST(Outputs, WhatCannotBeReplacedIsWrittenInPlace) {
    Scratch s;
    e2e::write_file(s / "s.json", one_frame);
    auto plain = e2e::panelhost({"run", (s / "s.json").string(), "--trace", (s / "plain.jsonl").string()}, s);
    ASSERT_EQ(plain.code, 0) << plain.err;
    const std::string trace = e2e::slurp(s / "plain.jsonl");

    // A link, to a file there and to one not yet made.
    fs::create_directories(s / "real");
    e2e::write_file(s / "real" / "old.jsonl", "old\n");
    ::chmod((s / "real" / "old.jsonl").c_str(), 0640);
    fs::create_symlink(s / "real" / "old.jsonl", s / "to-old");
    fs::create_symlink("real/new.jsonl", s / "to-new");
    for (const char* link : {"to-old", "to-new"}) {
        auto r = e2e::panelhost({"run", (s / "s.json").string(), "--trace", (s / link).string()}, s);
        EXPECT_EQ(r.code, 0) << link << r.err;
        EXPECT_TRUE(fs::is_symlink(s / link)) << link;
        EXPECT_EQ(e2e::slurp(s / link), trace) << link;
    }
    // The replaced file keeps its permissions.
    EXPECT_EQ(fs::status(s / "real" / "old.jsonl").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A pipe, read by another process as it is written.
    ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0);
    std::string cmd = "cat " + e2e::shell_quote((s / "pipe").string()) + " >" +
                      e2e::shell_quote((s / "from-pipe").string()) + " & " + e2e::shell_quote(PANELHOST_PATH) +
                      " run " + e2e::shell_quote((s / "s.json").string()) + " --trace " +
                      e2e::shell_quote((s / "pipe").string()) + " 2>/dev/null; status=$?; wait; exit $status";
    EXPECT_EQ(shell(cmd), 0);
    EXPECT_EQ(e2e::slurp(s / "from-pipe"), trace);
    EXPECT_TRUE(fs::is_fifo(s / "pipe"));

    // A device: /dev/null takes the trace and stays the device it was.
    ASSERT_TRUE(fs::is_character_file("/dev/null")) << "this machine's /dev/null was replaced before the test";
    auto r = e2e::panelhost({"run", (s / "s.json").string(), "--trace", "/dev/null"}, s);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(partial_left(s));
}

// A run stopped from outside (Ctrl-C, a request to end, a closed terminal or
// pipe) while its outputs are half written leaves no temporary file and no
// output looking finished behind it, and ends as the signal asks.
TEST(Outputs, AStopFromOutsideLeavesNoTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        Scratch s;
        // Paced to the real clock, it would run for hours.
        e2e::write_file(s / "s.json", R"({"gauges": ["CLK"], "steps": [{"frames": 200000}]})");
        const std::string scenario = (s / "s.json").string(), trace = (s / "t.jsonl").string(),
                          audio = (s / "a.wav").string();
        const char* argv[] = {PANELHOST_PATH, "run",           scenario.c_str(), "--realtime", "--trace",
                              trace.c_str(),  "--audio",       audio.c_str(),    nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        // Whatever the test itself was started with, the child takes the
        // signals as a user's shell would hand them.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, sig);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, PANELHOST_PATH, &files, &attr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        // Stopped once both outputs are being written.
        auto partial_count = [&] {
            int n = 0;
            for (const auto& e : fs::directory_iterator(s.dir))
                n += e.path().filename().string().find(".partial") != std::string::npos;
            return n;
        };
        for (int tries = 0; tries < 600 && partial_count() < 2; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(partial_count(), 2) << "the run never began writing its outputs";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_FALSE(partial_left(s));
        EXPECT_FALSE(fs::exists(s / "t.jsonl"));
        EXPECT_FALSE(fs::exists(s / "a.wav"));
    }
}

}  // namespace
