// A folder of a test's own, removed at the end, for the tests that write
// WAV files and read what panelhost made of them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/sound/wave_bytes.h"

namespace wavebytes {

struct TempDir {
    std::filesystem::path dir;
    // NAME and the process make the folder's name.
    explicit TempDir(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Writes `bytes` to NAME in the folder and gives its path.
    std::string file(const std::string& name, const Bytes& bytes) const {
        EXPECT_TRUE(write_file(dir / name, bytes));
        return (dir / name).string();
    }
};

}  // namespace wavebytes
