// What the Linux sound device played, as a WAV file a person can listen to.
#pragma once

#include <cstdint>
#include <string>

namespace platform::posix {

// Mixes everything the sound device played between from_ms and to_ms of the
// virtual clock and writes it to `path` as a 16-bit PCM WAV. On failure
// returns false and says why in *error.
bool write_audio(const std::string& path, std::uint32_t from_ms, std::uint32_t to_ms, std::string* error);

}  // namespace platform::posix
