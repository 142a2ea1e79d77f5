// Until the sound device mixes, the recording is silence of the right length.
#include "platform/posix/posix_audio.h"

#include <cstdio>
#include <vector>

namespace platform::posix {

bool write_audio(const std::string& path, std::uint32_t from_ms, std::uint32_t to_ms, std::string* error) {
    const std::uint32_t rate = 22050;
    std::uint32_t frames = static_cast<std::uint32_t>((static_cast<std::uint64_t>(to_ms - from_ms) * rate) / 1000);
    std::uint32_t data = frames * 2;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        if (error != nullptr)
            *error = path + ": cannot write the audio file";
        return false;
    }
    auto u32le = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16le = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32le(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32le(16);
    u16le(1);
    u16le(1);
    u32le(rate);
    u32le(rate * 2);
    u16le(2);
    u16le(16);
    std::fwrite("data", 1, 4, f);
    u32le(data);
    std::vector<char> silence(data, 0);
    std::fwrite(silence.data(), 1, silence.size(), f);
    bool ok = std::fclose(f) == 0;
    if (!ok && error != nullptr)
        *error = path + ": cannot write the audio file";
    return ok;
}

}  // namespace platform::posix
