// The call-outs' platform on Windows: the multimedia file reader, the Audio
// Compression Manager and DirectSound, called as the sound code expects.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>
#include <dsound.h>

#include <cstdlib>
#include <new>

#include "sound/sound_platform.h"

static_assert(sizeof(WaveFormat) == sizeof(WAVEFORMATEX), "the wave format record is WAVEFORMATEX");

namespace platform {

// ---------------------------------------------------------------------------
// Memory: the C runtime's heap.

void* memory_alloc(std::size_t bytes) { return std::malloc(bytes); }
void* memory_resize(void* block, std::size_t bytes) { return std::realloc(block, bytes); }
void memory_free(void* block) { std::free(block); }

// ---------------------------------------------------------------------------
// RIFF reader: mmio, with the I/O state kept beside the handle between
// mmioGetInfo and mmioSetInfo.

struct RiffFile {
    HMMIO handle;
    MMIOINFO info;
};

namespace {

void to_ck(const RiffChunk* c, MMCKINFO* ck) {
    ck->ckid = c->id;
    ck->cksize = c->size;
    ck->fccType = c->form_type;
    ck->dwDataOffset = c->data_offset;
    ck->dwFlags = c->flags;
}

void from_ck(const MMCKINFO* ck, RiffChunk* c) {
    c->id = ck->ckid;
    c->size = ck->cksize;
    c->form_type = ck->fccType;
    c->data_offset = ck->dwDataOffset;
    c->flags = ck->dwFlags;
}

}  // namespace

RiffFile* riff_open(const char* path) {
    HMMIO h = mmioOpenA(const_cast<LPSTR>(path), nullptr, MMIO_ALLOCBUF);
    if (h == nullptr)
        return nullptr;
    auto* f = new (std::nothrow) RiffFile{};
    if (f == nullptr) {
        mmioClose(h, 0);
        return nullptr;
    }
    f->handle = h;
    return f;
}

bool riff_descend(RiffFile* f, RiffChunk* chunk, const RiffChunk* parent, u32 flags) {
    MMCKINFO ck{}, parent_ck{};
    to_ck(chunk, &ck);
    if (parent != nullptr)
        to_ck(parent, &parent_ck);
    MMRESULT r = mmioDescend(f->handle, &ck, parent != nullptr ? &parent_ck : nullptr, flags);
    from_ck(&ck, chunk);
    return r == MMSYSERR_NOERROR;
}

long riff_read(RiffFile* f, void* out, long count) { return mmioRead(f->handle, static_cast<HPSTR>(out), count); }

bool riff_ascend(RiffFile* f, RiffChunk* chunk) {
    MMCKINFO ck{};
    to_ck(chunk, &ck);
    MMRESULT r = mmioAscend(f->handle, &ck, 0);
    from_ck(&ck, chunk);
    return r == MMSYSERR_NOERROR;
}

long riff_seek(RiffFile* f, long offset, int origin) { return mmioSeek(f->handle, offset, origin); }

bool riff_get_buffer(RiffFile* f, RiffBuffer* b) {
    if (mmioGetInfo(f->handle, &f->info, 0) != MMSYSERR_NOERROR)
        return false;
    b->next = reinterpret_cast<u8*>(f->info.pchNext);
    b->end_read = reinterpret_cast<u8*>(f->info.pchEndRead);
    return true;
}

bool riff_refill(RiffFile* f, RiffBuffer* b) {
    f->info.pchNext = reinterpret_cast<HPSTR>(b->next);
    if (mmioAdvance(f->handle, &f->info, MMIO_READ) != MMSYSERR_NOERROR)
        return false;
    b->next = reinterpret_cast<u8*>(f->info.pchNext);
    b->end_read = reinterpret_cast<u8*>(f->info.pchEndRead);
    return true;
}

bool riff_set_buffer(RiffFile* f, const RiffBuffer* b) {
    f->info.pchNext = reinterpret_cast<HPSTR>(b->next);
    return mmioSetInfo(f->handle, &f->info, 0) == MMSYSERR_NOERROR;
}

void riff_close(RiffFile* f) {
    if (f == nullptr)
        return;
    mmioClose(f->handle, 0);
    delete f;
}

// ---------------------------------------------------------------------------
// Converter: an ACM stream that runs to completion in each call.

struct Converter {
    HACMSTREAM stream;
};

struct ConvertHeader {
    ACMSTREAMHEADER header;
};

Converter* convert_open(const WaveFormat* source, const WaveFormat* target) {
    HACMSTREAM s = nullptr;
    MMRESULT r = acmStreamOpen(&s, nullptr, reinterpret_cast<LPWAVEFORMATEX>(const_cast<WaveFormat*>(source)),
                               reinterpret_cast<LPWAVEFORMATEX>(const_cast<WaveFormat*>(target)), nullptr, 0, 0, 0);
    if (r != MMSYSERR_NOERROR)
        return nullptr;
    auto* c = new (std::nothrow) Converter{s};
    if (c == nullptr)
        acmStreamClose(s, 0);
    return c;
}

bool convert_size(Converter* c, u32 source_bytes, u32* target_bytes) {
    DWORD out = 0;
    if (acmStreamSize(c->stream, source_bytes, &out, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
        return false;
    *target_bytes = out;
    return true;
}

ConvertHeader* convert_header_create(u8* source, u32 source_length, u8* target, u32 target_length) {
    auto* h = static_cast<ConvertHeader*>(std::calloc(1, sizeof(ConvertHeader)));
    if (h == nullptr)
        return nullptr;
    h->header.cbStruct = sizeof(ACMSTREAMHEADER);
    h->header.pbSrc = source;
    h->header.cbSrcLength = source_length;
    h->header.pbDst = target;
    h->header.cbDstLength = target_length;
    return h;
}

bool convert_prepare(Converter* c, ConvertHeader* h) {
    return acmStreamPrepareHeader(c->stream, &h->header, 0) == MMSYSERR_NOERROR;
}

bool convert_run(Converter* c, ConvertHeader* h) {
    return acmStreamConvert(c->stream, &h->header, 0) == MMSYSERR_NOERROR;
}

u32 convert_target_used(const ConvertHeader* h) { return h->header.cbDstLengthUsed; }
void convert_set_source_length(ConvertHeader* h, u32 source_length) { h->header.cbSrcLength = source_length; }

bool convert_unprepare(Converter* c, ConvertHeader* h) {
    return acmStreamUnprepareHeader(c->stream, &h->header, 0) == MMSYSERR_NOERROR;
}

bool convert_close(Converter* c) {
    MMRESULT r = acmStreamClose(c->stream, 0);
    // The stream is gone or never will be: the handle is not used again.
    delete c;
    return r == MMSYSERR_NOERROR;
}

void convert_header_free(ConvertHeader* h) { std::free(h); }

// ---------------------------------------------------------------------------
// Sound device: DirectSound. Our handles are the COM interfaces themselves.

SoundDevice* device_create() {
    IDirectSound* ds = nullptr;
    if (FAILED(DirectSoundCreate(nullptr, &ds, nullptr)))
        return nullptr;
    return reinterpret_cast<SoundDevice*>(ds);
}

bool device_set_cooperative_level(SoundDevice* device, void* window, u32 level) {
    auto* ds = reinterpret_cast<IDirectSound*>(device);
    return SUCCEEDED(ds->SetCooperativeLevel(static_cast<HWND>(window), level));
}

void device_release(SoundDevice* device) {
    if (device != nullptr)
        reinterpret_cast<IDirectSound*>(device)->Release();
}

DeviceBuffer* device_create_buffer(SoundDevice* device, const BufferDescription* description) {
    auto* ds = reinterpret_cast<IDirectSound*>(device);
    DSBUFFERDESC desc{};
    // The plain buffer description: the fields the sound code fills, and no
    // 3D algorithm.
    desc.dwSize = sizeof(DSBUFFERDESC1);
    desc.dwFlags = description->flags;
    desc.dwBufferBytes = description->buffer_bytes;
    desc.dwReserved = description->reserved;
    desc.lpwfxFormat = reinterpret_cast<LPWAVEFORMATEX>(description->format);
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(ds->CreateSoundBuffer(&desc, &buffer, nullptr)))
        return nullptr;
    return reinterpret_cast<DeviceBuffer*>(buffer);
}

bool buffer_lock(DeviceBuffer* buffer, u32 offset, u32 bytes, void** region1, u32* bytes1, void** region2,
                 u32* bytes2, u32 flags) {
    auto* b = reinterpret_cast<IDirectSoundBuffer*>(buffer);
    DWORD n1 = 0, n2 = 0;
    HRESULT r = b->Lock(offset, bytes, region1, &n1, region2, &n2, flags);
    *bytes1 = n1;
    *bytes2 = n2;
    return SUCCEEDED(r);
}

bool buffer_unlock(DeviceBuffer* buffer, void* region1, u32 bytes1, void* region2, u32 bytes2) {
    return SUCCEEDED(reinterpret_cast<IDirectSoundBuffer*>(buffer)->Unlock(region1, bytes1, region2, bytes2));
}

bool buffer_set_volume(DeviceBuffer* buffer, s32 volume) {
    return SUCCEEDED(reinterpret_cast<IDirectSoundBuffer*>(buffer)->SetVolume(volume));
}

bool buffer_play(DeviceBuffer* buffer, u32 reserved, u32 priority, u32 flags) {
    return SUCCEEDED(reinterpret_cast<IDirectSoundBuffer*>(buffer)->Play(reserved, priority, flags));
}

void buffer_release(DeviceBuffer* buffer) {
    if (buffer != nullptr)
        reinterpret_cast<IDirectSoundBuffer*>(buffer)->Release();
}

void buffer_label(DeviceBuffer*, const char*) {}
void sound_silent(const char*, s32, int) {}

}  // namespace platform
