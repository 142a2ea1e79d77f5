// The Linux stand-in for the call-outs' platform: a buffered RIFF reader that
// behaves like the Windows multimedia reader where the sound code relies on
// it, the converter to 16-bit PCM, and a sound device whose buffers play on
// panelhost's virtual clock and report every play request.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/posix/posix_audio.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/wave_decode.h"
#include "sound/sound_platform.h"

namespace platform {

namespace {
// The faults a test asked for (posix::set_faults).
std::uint32_t faults = 0;
bool fault(std::uint32_t which) { return (faults & which) != 0; }

// Allocations to go before the one that fails (posix::fail_allocation); 0
// while none is to fail.
std::uint32_t allocations_before_failure = 0;

// Whether this allocation is the one a test asked to fail.
bool allocation_refused() { return allocations_before_failure != 0 && --allocations_before_failure == 0; }

// Seeks to go before the one that fails (posix::fail_seek); 0 while none is to.
std::uint32_t seeks_before_failure = 0;
bool seek_refused() {
    return fault(posix::FAULT_SEEK) || (seeks_before_failure != 0 && --seeks_before_failure == 0);
}

// The stand-in's own records, from the memory a real system might not have.
template <class T>
T* allocate() {
    return allocation_refused() ? nullptr : new (std::nothrow) T{};
}
}  // namespace

// ---------------------------------------------------------------------------
// Memory

void* memory_alloc(std::size_t bytes) { return allocation_refused() ? nullptr : std::malloc(bytes); }
void* memory_resize(void* block, std::size_t bytes) {
    return allocation_refused() ? nullptr : std::realloc(block, bytes);
}
void memory_free(void* block) { std::free(block); }

// ---------------------------------------------------------------------------
// RIFF reader

struct RiffFile {
    int fd = -1;
    long size = 0;            // the file's length when it was opened
    // The reader's own I/O buffer: large enough that a call-out is read in
    // one or two calls, where every call to the system costs.
    static constexpr std::size_t BUFFER_BYTES = 64 * 1024;
    std::uint8_t buffer[BUFFER_BYTES];
    long buffer_pos = 0;      // file offset of buffer[0]
    std::size_t filled = 0;   // bytes read into the buffer
    std::size_t next = 0;     // the next unconsumed byte

    RiffFile() {}   // the buffer is filled before it is read: not cleared first

    long position() const { return buffer_pos + static_cast<long>(next); }

    // To `pos`, keeping what the buffer holds when `pos` lies within it.
    void move_to(long pos) {
        if (pos >= buffer_pos && pos <= buffer_pos + static_cast<long>(filled)) {
            next = static_cast<std::size_t>(pos - buffer_pos);
            return;
        }
        empty_at(pos);
    }

    // An empty buffer at `pos`: the next read reads from the file.
    void empty_at(long pos) {
        buffer_pos = pos;
        filled = 0;
        next = 0;
    }

    // Refills the buffer from the current position. False on a read error.
    bool fill() {
        buffer_pos = position();
        next = 0;
        filled = 0;
        while (filled < BUFFER_BYTES) {
            ssize_t n = ::pread(fd, buffer + filled, BUFFER_BYTES - filled, buffer_pos + static_cast<long>(filled));
            if (n < 0)   // GCOVR_EXCL_BR_LINE: fails on a disk error only
                return false;
            if (n == 0)
                break;
            filled += static_cast<std::size_t>(n);
            // The whole rest of the file is in: no call to learn that it ends.
            if (buffer_pos + static_cast<long>(filled) >= size)
                break;
        }
        return true;
    }

    long read(void* out, long count) {
        auto* dst = static_cast<std::uint8_t*>(out);
        long done = 0;
        while (done < count) {
            if (next == filled) {
                if (!fill())   // GCOVR_EXCL_BR_LINE: fails on a disk error only
                    return -1;
                if (filled == 0)
                    break;
            }
            std::size_t n = filled - next;
            if (n > static_cast<std::size_t>(count - done))
                n = static_cast<std::size_t>(count - done);
            std::memcpy(dst + done, buffer + next, n);
            next += n;
            done += static_cast<long>(n);
        }
        return done;
    }
};

RiffFile* riff_open(const char* path) {
    // Without waiting: a pipe or a device named like a call-out is no
    // call-out, and opening a pipe would wait for a writer for ever.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    // The path as spelt first: when that opens, it is the file the search by
    // letter case would find.
    const std::string exact = posix::exact_path(path);
    int fd = exact.empty() ? -1 : ::open(exact.c_str(), flags);
    if (fd < 0) {
        std::string file = posix::resolve_path(path);
        if (file.empty())
            return nullptr;
        fd = ::open(file.c_str(), flags);
    }
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto* f = allocate<RiffFile>();
    if (f == nullptr) {
        ::close(fd);
        return nullptr;
    }
    f->fd = fd;
    f->size = static_cast<long>(st.st_size);
    return f;
}

bool riff_descend(RiffFile* f, RiffChunk* chunk, const RiffChunk* parent, u32 flags) {
    const u32 wanted_id = chunk->id;
    const u32 wanted_form = chunk->form_type;
    const u32 riff = fourcc('R', 'I', 'F', 'F');
    const u32 list = fourcc('L', 'I', 'S', 'T');
    // A parent's data runs from its data offset for its size.
    const long limit = parent != nullptr ? static_cast<long>(parent->data_offset) + static_cast<long>(parent->size) : -1;
    for (;;) {
        long at = f->position();
        if (limit >= 0 && at + 8 > limit)
            return false;
        std::uint8_t head[8];
        if (f->read(head, 8) != 8)
            return false;
        std::memcpy(&chunk->id, head, 4);
        std::memcpy(&chunk->size, head + 4, 4);
        chunk->data_offset = static_cast<u32>(at + 8);
        chunk->flags = 0;
        bool has_form = chunk->id == riff || chunk->id == list;
        if (has_form) {
            if (f->read(&chunk->form_type, 4) != 4)
                return false;
        }
        bool found = (flags & RIFF_FIND_RIFF) != 0   ? chunk->id == riff && chunk->form_type == wanted_form
                     : (flags & RIFF_FIND_CHUNK) != 0 ? chunk->id == wanted_id
                                                      : true;
        if (found)
            return true;
        // Past this chunk (and its pad byte) to the next one.
        long skip_to = static_cast<long>(chunk->data_offset) + static_cast<long>(chunk->size) + (chunk->size & 1);
        f->move_to(skip_to);
    }
}

long riff_read(RiffFile* f, void* out, long count) {
    return count < 0 || fault(posix::FAULT_READ) ? -1 : f->read(out, count);
}

bool riff_ascend(RiffFile* f, RiffChunk* chunk) {
    f->move_to(static_cast<long>(chunk->data_offset) + static_cast<long>(chunk->size) + (chunk->size & 1));
    return true;
}

long riff_seek(RiffFile* f, long offset, int origin) {
    if (seek_refused())
        return -1;
    long base = 0;
    if (origin == 1) {
        base = f->position();
    } else if (origin == 2) {
        base = f->size;
    }
    long pos = base + offset;
    if (pos < 0)
        return -1;
    if (pos != f->position())
        f->move_to(pos);
    return pos;
}

bool riff_get_buffer(RiffFile* f, RiffBuffer* b) {
    if (fault(posix::FAULT_READER_BUFFER))
        return false;
    b->next = f->buffer + f->next;
    b->end_read = f->buffer + f->filled;
    return true;
}

bool riff_refill(RiffFile* f, RiffBuffer* b) {
    if (fault(posix::FAULT_REFILL))
        return false;
    if (b->next < f->buffer || b->next > f->buffer + f->filled)
        return false;
    f->next = static_cast<std::size_t>(b->next - f->buffer);
    if (fault(posix::FAULT_FILE_CUT)) {
        // Nothing more to read: an empty buffer at the file's new end.
        f->empty_at(f->position());
        return riff_get_buffer(f, b);
    }
    if (!f->fill())
        return false;
    return riff_get_buffer(f, b);
}

bool riff_set_buffer(RiffFile* f, const RiffBuffer* b) {
    if (fault(posix::FAULT_READER_BUFFER | posix::FAULT_READER_BUFFER_BACK))
        return false;
    if (b->next < f->buffer || b->next > f->buffer + f->filled)
        return false;
    f->next = static_cast<std::size_t>(b->next - f->buffer);
    return true;
}

void riff_close(RiffFile* f) {
    if (f == nullptr)
        return;
    ::close(f->fd);
    delete f;
}

// ---------------------------------------------------------------------------
// Converter

struct Converter {
    posix::DecodePlan plan;
};

struct ConvertHeader {
    u8* source;
    u32 source_length;
    u8* target;
    u32 target_length;
    u32 target_used;
    bool prepared;
    // The buffers as they were when the header was prepared: unpreparing
    // needs the same ones, still there.
    u8* prepared_source;
    u32 prepared_source_length;
    u8* prepared_target;
    u32 prepared_target_length;
    u8 touched;   // what unpreparing read of them
};

namespace {
// Reads the first and the last of `n` bytes at `p`: a freed block is
// poisoned whole, so touching both ends is enough for a sanitizer build to
// report it, and costs nothing for a call-out of any length.
u8 read_both_ends(const u8* p, u32 n) {
    if (n == 0)
        return 0;
    const volatile u8* v = p;
    return static_cast<u8>(v[0] ^ v[n - 1]);
}
}  // namespace

Converter* convert_open(const WaveFormat* source, const WaveFormat* target) {
    if (fault(posix::FAULT_CONVERTER_OPEN))
        return nullptr;
    if (target->format_tag != WAVE_TAG_PCM || target->bits_per_sample != 16 || target->channels != source->channels ||
        target->samples_per_sec != source->samples_per_sec)
        return nullptr;
    auto* c = allocate<Converter>();
    if (c == nullptr)
        return nullptr;
    if (!posix::plan_decode(source, &c->plan, nullptr)) {
        delete c;
        return nullptr;
    }
    return c;
}

bool convert_size(Converter* c, u32 source_bytes, u32* target_bytes) {
    if (fault(posix::FAULT_CONVERTER_SIZE))
        return false;
    std::uint64_t n = posix::decoded_bytes(c->plan, source_bytes);
    // Nothing to convert, or more than a 32-bit size can say.
    if (n == 0 || n > 0xFFFFFFFFu)
        return false;
    *target_bytes = static_cast<u32>(n);
    return true;
}

ConvertHeader* convert_header_create(u8* source, u32 source_length, u8* target, u32 target_length) {
    if (fault(posix::FAULT_CONVERTER_HEADER))
        return nullptr;
    auto* h = allocate<ConvertHeader>();
    if (h == nullptr)
        return nullptr;
    h->source = source;
    h->source_length = source_length;
    h->target = target;
    h->target_length = target_length;
    return h;
}

bool convert_prepare(Converter*, ConvertHeader* h) {
    if (fault(posix::FAULT_CONVERTER_PREPARE))
        return false;
    if (h->prepared || h->source == nullptr || h->target == nullptr)
        return false;
    h->prepared = true;
    h->prepared_source = h->source;
    h->prepared_source_length = h->source_length;
    h->prepared_target = h->target;
    h->prepared_target_length = h->target_length;
    return true;
}

bool convert_run(Converter* c, ConvertHeader* h) {
    if (!h->prepared || fault(posix::FAULT_CONVERTER_RUN))
        return false;
    std::uint64_t need = posix::decoded_bytes(c->plan, h->source_length);
    if (need > h->target_length)
        return false;
    if (!posix::decode(c->plan, h->source, h->source_length, reinterpret_cast<std::int16_t*>(h->target)))
        return false;
    h->target_used = static_cast<u32>(need);
    return true;
}

u32 convert_target_used(const ConvertHeader* h) { return h->target_used; }
void convert_set_source_length(ConvertHeader* h, u32 source_length) { h->source_length = source_length; }

bool convert_unprepare(Converter*, ConvertHeader* h) {
    if (fault(posix::FAULT_CONVERTER_UNPREPARE))
        return false;
    if (!h->prepared)
        return false;
    if (h->source != h->prepared_source || h->source_length != h->prepared_source_length ||
        h->target != h->prepared_target || h->target_length != h->prepared_target_length)
        return false;
    // The Windows converter lets go of both buffers here and may still touch
    // them: they must not have been freed yet. Reading them makes a
    // sanitizer build report a caller that frees them first.
    h->touched = static_cast<u8>(read_both_ends(h->source, h->source_length) ^
                                 read_both_ends(h->target, h->target_length));
    h->prepared = false;
    return true;
}

bool convert_close(Converter* c) {
    // A close that fails still lets go of the stand-in's own memory: the
    // caller never hands the converter back, so keeping it would only leak.
    const bool refused = fault(posix::FAULT_CONVERTER_CLOSE);
    delete c;
    return !refused;
}

void convert_header_free(ConvertHeader* h) { delete h; }

// ---------------------------------------------------------------------------
// Sound device

struct SoundDevice {
    void* window = nullptr;
    std::vector<DeviceBuffer*> buffers;
};

struct DeviceBuffer {
    SoundDevice* device = nullptr;
    // What it plays, and the device's memory that a lock hands out: one
    // copy of the call-out, not two. A lock on samples that a started sound
    // still holds copies them first, so that sound keeps what it started
    // with.
    std::shared_ptr<std::vector<std::int16_t>> samples;
    u32 asked_bytes = 0;     // the size the buffer was asked for (the memory may be larger)
    bool written = false;    // an unlock has been: the memory holds no unwritten part any more
    // What the locked regions held before the lock: the bytes that an unlock
    // does not name as written go back to it.
    std::vector<u8> before[2];
    // The regions the last lock handed out, which its unlock names again.
    void* locked[2] = {nullptr, nullptr};
    u32 locked_bytes[2] = {0, 0};
    WaveFormat format{};
    std::string label;
    s32 volume = 0;          // the buffer's volume: full until a valid one is set
    s32 asked_volume = 0;    // the last volume asked for, valid or not
    bool started = false;
    bool looping = false;
    std::uint32_t start_ms = 0;

    std::uint64_t frames() const { return samples->size() / format.channels; }
    u8* memory() const { return reinterpret_cast<u8*>(samples->data()); }
    u32 memory_bytes() const { return static_cast<u32>(samples->size() * 2); }

    // Still sounding at `now`: looping, or fewer milliseconds since its start
    // than its length.
    bool playing(std::uint32_t now) const {
        if (!started)
            return false;
        if (looping)
            return true;
        std::uint64_t elapsed = static_cast<std::uint32_t>(now - start_ms);
        return elapsed * format.samples_per_sec < frames() * 1000;
    }
};

namespace {
SoundDevice* the_device = nullptr;
u32 buffer_slack = 0;
// What a device's memory holds before anything is written into it: loud
// enough that a buffer playing it would be heard.
constexpr u8 UNWRITTEN = 0x7F;
}

SoundDevice* device_create() {
    // A new device starts a new recording; the latest one is the one
    // panelhost asks about.
    auto* device = fault(posix::FAULT_DEVICE) ? nullptr : allocate<SoundDevice>();
    if (device != nullptr) {
        the_device = device;
        posix::clear_played_sounds();
    }
    return device;
}

bool device_set_cooperative_level(SoundDevice* device, void* window, u32 level) {
    if (device == nullptr || window == nullptr || level < 1 || level > 3 || fault(posix::FAULT_WINDOW_REFUSED))
        return false;
    device->window = window;
    return true;
}

void device_release(SoundDevice* device) {
    if (device == nullptr)
        return;
    // Buffers outlive nothing: whatever still plays stops with the device.
    for (DeviceBuffer* b : device->buffers)
        b->device = nullptr;
    posix::record_cut(nullptr, posix::get_time_ms());
    if (device == the_device)
        the_device = nullptr;
    delete device;
}

DeviceBuffer* device_create_buffer(SoundDevice* device, const BufferDescription* d) {
    if (device == nullptr || d == nullptr || d->format == nullptr || d->size != sizeof(BufferDescription) ||
        fault(posix::FAULT_BUFFER_REFUSED))
        return nullptr;
    const WaveFormat& f = *d->format;
    // The mixer takes 16-bit PCM, which is all the sound code hands it.
    if (f.format_tag != WAVE_TAG_PCM || f.bits_per_sample != 16 || f.channels == 0 || f.samples_per_sec == 0 ||
        f.block_align != f.channels * 2)
        return nullptr;
    // The smallest buffer a device takes, and whole frames.
    if (d->buffer_bytes < 4 || d->buffer_bytes % f.block_align != 0)
        return nullptr;
    auto* b = allocate<DeviceBuffer>();
    if (b == nullptr)
        return nullptr;
    // Rounded up by whole frames when a test asks for it.
    const std::size_t slack = (buffer_slack + f.block_align - 1) / f.block_align * f.block_align;
    try {
        b->samples = std::make_shared<std::vector<std::int16_t>>((d->buffer_bytes + slack) / 2);   // silence
    } catch (const std::bad_alloc&) {
        delete b;
        return nullptr;
    }
    b->asked_bytes = d->buffer_bytes;
    b->device = device;
    b->format = f;
    device->buffers.push_back(b);
    return b;
}

bool buffer_lock(DeviceBuffer* b, u32 offset, u32 bytes, void** r1, u32* n1, void** r2, u32* n2, u32) {
    const u32 size = b->memory_bytes();
    if (offset >= size || bytes > size || fault(posix::FAULT_LOCK_REFUSED))
        return false;
    if (b->samples.use_count() > 1) {
        try {
            b->samples = std::make_shared<std::vector<std::int16_t>>(*b->samples);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // A buffer rounded up hands out all of itself to a lock of the size it
    // was asked for.
    if (offset == 0 && bytes == b->asked_bytes)
        bytes = size;
    // A static buffer wraps round: what does not fit after `offset` comes
    // from its start.
    u32 first = size - offset;
    if (first > bytes)
        first = bytes;
    // A device that hands a lock out in two regions, in order, the second
    // beginning on a whole frame.
    const u32 align = b->format.block_align > 0 ? b->format.block_align : 1;
    const bool split = fault(posix::FAULT_LOCK_SPLIT) && r2 != nullptr && n2 != nullptr && first == bytes &&
                       bytes >= 2 * align;
    if (split) {
        first = bytes / 2 / align * align;
        *r1 = b->memory() + offset;
        *n1 = first;
        *r2 = b->memory() + offset + first;
        *n2 = bytes - first;
        b->locked[0] = *r1;
        b->locked_bytes[0] = first;
        b->locked[1] = *r2;
        b->locked_bytes[1] = *n2;
    }
    if (!split) {
        *r1 = b->memory() + offset;
        *n1 = first;
        b->locked[0] = *r1;
        b->locked_bytes[0] = first;
        b->locked[1] = nullptr;
        b->locked_bytes[1] = 0;
    }
    if (!split && r2 != nullptr && n2 != nullptr) {
        *r2 = bytes > first ? b->memory() : nullptr;
        *n2 = bytes - first;
        b->locked[1] = *r2;
        b->locked_bytes[1] = *n2;
    }
    for (int i = 0; i < 2; ++i) {
        auto* region = static_cast<u8*>(b->locked[i]);
        const u32 n = b->locked_bytes[i];
        if (region == nullptr || n == 0) {
            b->before[i].clear();
        } else if (!b->written) {
            // A new buffer plays silence; the memory past the size it was
            // asked for holds what a device's memory holds before anything
            // is written into it.
            b->before[i].clear();
            const u32 at = static_cast<u32>(region - b->memory());
            if (at + n > b->asked_bytes) {
                const u32 from = at > b->asked_bytes ? at : b->asked_bytes;
                std::memset(b->memory() + from, UNWRITTEN, at + n - from);
            }
        } else {
            b->before[i].assign(region, region + n);
        }
    }
    return true;
}

bool buffer_unlock(DeviceBuffer* b, void* r1, u32 n1, void* r2, u32 n2) {
    // The regions the lock handed out, each with at most its length: the
    // bytes said to be written in it.
    if (r1 != b->locked[0] || n1 > b->locked_bytes[0] || r2 != b->locked[1] || n2 > b->locked_bytes[1])
        return false;
    // Only the bytes written reach what the buffer plays; the rest keep what
    // they held (silence in a new buffer).
    const u32 written[2] = {n1, n2};
    for (int i = 0; i < 2; ++i) {
        auto* region = static_cast<u8*>(b->locked[i]);
        const u32 n = b->locked_bytes[i];
        if (region == nullptr || written[i] >= n)
            continue;
        if (b->before[i].empty())
            std::memset(region + written[i], 0, n - written[i]);
        else
            std::memcpy(region + written[i], b->before[i].data() + written[i], n - written[i]);
    }
    b->before[0].clear();
    b->before[1].clear();
    b->written = true;
    b->locked[0] = b->locked[1] = nullptr;
    b->locked_bytes[0] = b->locked_bytes[1] = 0;
    return true;
}

bool buffer_set_volume(DeviceBuffer* b, s32 volume) {
    b->asked_volume = volume;
    if (volume < -10000 || volume > 0)
        return false;
    b->volume = volume;
    return true;
}

bool buffer_play(DeviceBuffer* b, u32, u32, u32 flags) {
    const std::uint32_t now = posix::get_time_ms();
    const bool loop = (flags & PLAY_LOOPING) != 0;
    if (b->device == nullptr) {
        posix::report_play({b->label, b->asked_volume, loop ? 1 : 0, "silent"});
        return false;
    }
    if (b->playing(now)) {
        // A looping request on a one-shot sound turns it into a loop, as the
        // device would; the sound is not restarted.
        b->looping = b->looping || loop;
        posix::report_play({b->label, b->asked_volume, loop ? 1 : 0, "playing"});
        return true;
    }
    b->started = true;
    b->looping = loop;
    b->start_ms = now;
    posix::PlayedSound s;
    s.sound = b->label;
    s.samples = b->samples;
    s.channels = b->format.channels;
    s.rate = b->format.samples_per_sec;
    s.start_ms = now;
    s.loop = loop;
    s.volume = b->volume;
    posix::record_start(std::move(s));
    posix::report_play({b->label, b->asked_volume, loop ? 1 : 0, "started"});
    return true;
}

void buffer_release(DeviceBuffer* b) {
    if (b == nullptr)
        return;
    if (b->playing(posix::get_time_ms()))
        posix::record_cut(b->samples.get(), posix::get_time_ms());
    if (b->device != nullptr) {
        auto& list = b->device->buffers;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == b) {
                list.erase(list.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    delete b;
}

}  // namespace platform

void platform::posix::set_buffer_slack(std::uint32_t bytes) { buffer_slack = bytes; }
void platform::posix::set_faults(std::uint32_t which) { faults = which; }
void platform::posix::fail_allocation(std::uint32_t n) { allocations_before_failure = n; }
void platform::posix::fail_seek(std::uint32_t n) { seeks_before_failure = n; }
bool platform::posix::allocation_failure_pending() { return allocations_before_failure != 0; }

void* platform::posix::sound_device_window() { return the_device != nullptr ? the_device->window : nullptr; }

namespace platform {

void buffer_label(DeviceBuffer* b, const char* name) { b->label = name != nullptr ? name : ""; }

void sound_silent(const char* name, s32 volume, int loop) {
    posix::report_play({name != nullptr ? name : "", volume, loop != 0 ? 1 : 0, "silent"});
}

}  // namespace platform
