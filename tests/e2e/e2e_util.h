// Running panelhost as a user would, in a scratch folder per test.
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A scratch folder, removed afterwards.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("panelhost-e2e-" + std::to_string(::getpid()) + "-" + (info ? info->name() : "x"));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The reviewed listing of the module's gauges (`panelhost gauges --json`,
// the module's path left out): tests/e2e/golden/gauges.json.
inline std::filesystem::path golden_gauges_path() {
    return std::filesystem::path(COCKPIT_SOURCE_DIR) / "tests/e2e/golden/gauges.json";
}

// The gauges' names from the reviewed listing, in Linkage order.
inline std::vector<std::string> golden_gauge_names() {
    std::vector<std::string> names;
    const auto doc = nlohmann::json::parse(slurp(golden_gauges_path()));
    for (const auto& g : doc["gauges"])
        names.push_back(g["name"].get<std::string>());
    return names;
}

// Runs panelhost with `args`; standard output and error are captured.
inline Result panelhost(const std::vector<std::string>& args, const Scratch& scratch) {
    std::string cmd = shell_quote(PANELHOST_PATH);
    for (const auto& a : args)
        cmd += " " + shell_quote(a);
    auto out = scratch / "stdout.txt";
    auto err = scratch / "stderr.txt";
    cmd += " >" + shell_quote(out.string()) + " 2>" + shell_quote(err.string());
    int status = std::system(cmd.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// Runs panelhost with its standard output on a terminal (a pseudo-terminal
// read to its end), as a user at a shell sees it; standard error is captured.
inline Result panelhost_on_terminal(const std::vector<std::string>& args, const Scratch& scratch) {
    std::string cmd = "exec " + shell_quote(PANELHOST_PATH);
    for (const auto& a : args)
        cmd += " " + shell_quote(a);
    auto err = scratch / "stderr.txt";
    cmd += " 2>" + shell_quote(err.string());
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Result r;
    if (pid < 0)
        return r;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)   // EIO once the child has gone
        r.out.append(buf, std::size_t(n));
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = slurp(err);
    return r;
}

// Every line of a JSON Lines file, parsed.
inline std::vector<nlohmann::ordered_json> json_lines(const std::string& text) {
    std::vector<nlohmann::ordered_json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
}

inline std::vector<std::string> keys(const nlohmann::ordered_json& j) {
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it)
        k.push_back(it.key());
    return k;
}

}  // namespace e2e
