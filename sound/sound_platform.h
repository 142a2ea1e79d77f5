// What the call-outs need from the operating system, kept as close to the
// Windows calls as the sound code uses them: a buffered RIFF file reader (the
// multimedia file I/O), a converter to 16-bit PCM (the Audio Compression
// Manager) and a sound device with static buffers (DirectSound).
//
// platform/win32 answers with the real calls; platform/posix with the stand-in
// that panelhost drives (a reader, a converter and a software mixer on the
// virtual clock). The sound code above this seam is the same on both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/panel.h"

using u8 = std::uint8_t;
using u16 = std::uint16_t;

// The wave format record: the RIFF "fmt " layout, little-endian, 18 bytes,
// followed in memory by `extra_size` bytes of format-specific data.
#pragma pack(push, 1)
struct WaveFormat {
    u16 format_tag;
    u16 channels;
    u32 samples_per_sec;
    u32 avg_bytes_per_sec;
    u16 block_align;
    u16 bits_per_sample;
    u16 extra_size;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "the wave format record is 18 bytes");

// Format tags the converter knows.
constexpr u16 WAVE_TAG_PCM = 0x0001;
constexpr u16 WAVE_TAG_MS_ADPCM = 0x0002;
constexpr u16 WAVE_TAG_FLOAT = 0x0003;
constexpr u16 WAVE_TAG_ALAW = 0x0006;
constexpr u16 WAVE_TAG_MULAW = 0x0007;
constexpr u16 WAVE_TAG_IMA_ADPCM = 0x0011;
constexpr u16 WAVE_TAG_EXTENSIBLE = 0xFFFE;

// A RIFF chunk id or form type from its four characters.
constexpr u32 fourcc(char a, char b, char c, char d) {
    return u32(u8(a)) | u32(u8(b)) << 8 | u32(u8(c)) << 16 | u32(u8(d)) << 24;
}

// The sound device's buffer description: structure size, flags, buffer bytes,
// a reserved word and the format of the samples.
struct BufferDescription {
    u32 size;
    u32 flags;
    u32 buffer_bytes;
    u32 reserved;
    WaveFormat* format;
};

namespace platform {

// ---------------------------------------------------------------------------
// Memory

// The heap the call-outs' formats, samples and sounds are held in. Null
// when the system has no memory to give; a resize that cannot be made
// leaves the block as it was and gives null.
void* memory_alloc(std::size_t bytes);
void* memory_resize(void* block, std::size_t bytes);
void memory_free(void* block);

// ---------------------------------------------------------------------------
// RIFF file reader

struct RiffFile;

// A chunk as a descent finds it. `data_offset` is the file offset of the data
// that follows the chunk's id and size (for "RIFF" and "LIST", of the form type).
struct RiffChunk {
    u32 id;
    u32 size;
    u32 form_type;
    u32 data_offset;
    u32 flags;
};

// Descent searches.
constexpr u32 RIFF_FIND_CHUNK = 0x10;   // the chunk whose id is chunk->id
constexpr u32 RIFF_FIND_RIFF = 0x20;    // the "RIFF" chunk whose form type is chunk->form_type

// Opens `path` (backslashes, relative to the working folder) for buffered
// reading with a buffer the reader allocates. Null when it cannot.
RiffFile* riff_open(const char* path);
// Finds a chunk from the current position (inside `parent` when given) and
// moves to its data (past the form type of a "RIFF" or "LIST"). Fills *chunk
// with what it read whether or not the search succeeds. True when found.
bool riff_descend(RiffFile* file, RiffChunk* chunk, const RiffChunk* parent, u32 flags);
// Reads up to `count` bytes from the current position, not bounded by any
// chunk. Returns the bytes read, 0 at the end of the file, -1 on error.
long riff_read(RiffFile* file, void* out, long count);
// Moves to the end of the chunk (and its pad byte). True on success.
bool riff_ascend(RiffFile* file, RiffChunk* chunk);
// Moves the position (origin 0 start, 1 current, 2 end); returns the new
// position, or -1.
long riff_seek(RiffFile* file, long offset, int origin);

// Direct access to the reader's I/O buffer: bytes from `next` up to
// `end_read` are read and not yet consumed.
struct RiffBuffer {
    u8* next;
    u8* end_read;
};
bool riff_get_buffer(RiffFile* file, RiffBuffer* buffer);
// Refills the buffer with the bytes that follow `next`. True on success (the
// buffer may still be empty at the end of the file).
bool riff_refill(RiffFile* file, RiffBuffer* buffer);
bool riff_set_buffer(RiffFile* file, const RiffBuffer* buffer);
void riff_close(RiffFile* file);

// ---------------------------------------------------------------------------
// Converter to 16-bit PCM

struct Converter;
struct ConvertHeader;

// A conversion stream from `source` (with its extra data) to `target`, which
// runs to completion in each call. Null when the conversion is not possible.
Converter* convert_open(const WaveFormat* source, const WaveFormat* target);
// The target bytes that `source_bytes` of source convert to.
bool convert_size(Converter* converter, u32 source_bytes, u32* target_bytes);
// A zeroed stream header for one conversion. Null when out of memory.
ConvertHeader* convert_header_create(u8* source, u32 source_length, u8* target, u32 target_length);
bool convert_prepare(Converter* converter, ConvertHeader* header);
bool convert_run(Converter* converter, ConvertHeader* header);
// Target bytes the conversion wrote.
u32 convert_target_used(const ConvertHeader* header);
void convert_set_source_length(ConvertHeader* header, u32 source_length);
bool convert_unprepare(Converter* converter, ConvertHeader* header);
bool convert_close(Converter* converter);
void convert_header_free(ConvertHeader* header);

// ---------------------------------------------------------------------------
// Sound device

struct SoundDevice;
struct DeviceBuffer;

// Buffer flags.
constexpr u32 BUFFER_STATIC = 0x2;
constexpr u32 BUFFER_FREQUENCY_CONTROL = 0x20;
constexpr u32 BUFFER_PAN_CONTROL = 0x40;
constexpr u32 BUFFER_VOLUME_CONTROL = 0x80;
constexpr u32 BUFFER_POSITION_PRECISE = 0x10000;
constexpr u32 PLAY_LOOPING = 0x1;
constexpr u32 COOPERATIVE_NORMAL = 1;

// The default audio device, or null.
SoundDevice* device_create();
bool device_set_cooperative_level(SoundDevice* device, void* window, u32 level);
void device_release(SoundDevice* device);

// A secondary buffer, or null.
DeviceBuffer* device_create_buffer(SoundDevice* device, const BufferDescription* description);
bool buffer_lock(DeviceBuffer* buffer, u32 offset, u32 bytes, void** region1, u32* bytes1, void** region2,
                 u32* bytes2, u32 flags);
bool buffer_unlock(DeviceBuffer* buffer, void* region1, u32 bytes1, void* region2, u32 bytes2);
// Volume in hundredths of a decibel, -10000..0; anything else is refused.
bool buffer_set_volume(DeviceBuffer* buffer, s32 volume);
// Starts the buffer from its current position unless it is playing.
bool buffer_play(DeviceBuffer* buffer, u32 reserved, u32 priority, u32 flags);
void buffer_release(DeviceBuffer* buffer);

// The call-out a buffer holds, by its file name without extension, for hosts
// that record what is heard (panelhost). Windows has no use for it.
void buffer_label(DeviceBuffer* buffer, const char* name);
// A play request that the module answered with silence (no sound loaded, no
// device, no device buffer), for the same record.
void sound_silent(const char* name, s32 volume, int loop);

}  // namespace platform
