#include "panelhost/core/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace panelhost {

std::string input_problem(const std::string& path, const std::string& what) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    switch (st.type()) {
    case fs::file_type::regular: return "";
    case fs::file_type::not_found: return path + ": cannot read " + what + ": no such file";
    case fs::file_type::directory: return path + ": cannot read " + what + ": it is a folder; name a file";
    case fs::file_type::fifo:
    case fs::file_type::character:
    case fs::file_type::block:
    case fs::file_type::socket:
        return path + ": cannot read " + what + ": it is a pipe or a device, not a file; save it to a file first";
    default: return path + ": cannot read " + what + (ec ? ": " + ec.message() : std::string());
    }
}

bool read_input_file(const std::string& path, const std::string& what, std::size_t max_bytes, std::string* text,
                     std::string* error) {
    if (std::string why = input_problem(path, what); !why.empty()) {
        *error = why;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = path + ": cannot read " + what + ": " + std::strerror(errno);
        return false;
    }
    text->clear();
    char buf[1 << 16];
    bool too_big = false;
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        if (text->size() + n > max_bytes) {
            too_big = true;
            break;
        }
        text->append(buf, n);
        if (n < sizeof buf)
            break;
    }
    bool failed = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (too_big) {
        *error = path + ": " + what + " is larger than " + std::to_string(max_bytes >> 20) +
                 " MiB, more than panelhost reads; split it into shorter files";
        return false;
    }
    if (failed) {
        *error = path + ": cannot read " + what + ": " + std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace panelhost
