// Fuzz target for the WAV loader: any bytes as a call-out file. The loader
// must load or refuse, never read or write out of bounds, never leak, and a
// loaded sound must hold whole 16-bit frames in the target format.
//
//   fuzz_wave [libFuzzer options] CORPUS_DIR tests/fuzz/corpus/wave
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/posix_host.h"
#include "sound/sound.h"

namespace {

// One file per fuzzing process, in memory-backed storage when there is some.
const std::string& scratch_path() {
    static const std::string path = [] {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/fuzz-wave-" + std::to_string(::getpid()) + ".wav";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratch_path();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    SoundBuffer sound(path.c_str());
    if (sound.loaded) {
        const WaveFormat& w = sound.wave_format;
        if (w.format_tag != 1 || w.bits_per_sample != 16 || w.channels == 0 || w.block_align != w.channels * 2 ||
            w.avg_bytes_per_sec != std::uint32_t(w.block_align) * w.samples_per_sec || w.extra_size != 0)
            std::abort();
        if (sound.data_size == 0 || sound.data_size % w.block_align != 0 || sound.sample_data == nullptr)
            std::abort();
        // Touch every converted byte: an unwritten or overrun buffer shows.
        volatile std::uint8_t sum = 0;
        for (std::uint32_t i = 0; i < sound.data_size; ++i)
            sum = static_cast<std::uint8_t>(sum + sound.sample_data[i]);
        (void)sum;
    } else if (sound.sample_data != nullptr || sound.data_size != 0) {
        std::abort();
    }
    return 0;
}
