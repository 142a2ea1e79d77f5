// The recorder between the module and DirectSound: every call goes on to the
// real device unchanged; SetVolume and Play are also reported to panelhost.
#include "panelhost/system/win32_sound.h"

#include <mmsystem.h>
#include <dsound.h>

#include <cstring>
#include <string>

namespace panelhost::sys {

namespace {

using DirectSoundCreateFn = HRESULT(WINAPI*)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);
using MmioOpenFn = HMMIO(WINAPI*)(LPSTR, LPMMIOINFO, DWORD);

// These two hold the original import addresses and stay null until route_sound_imports stores
// them. The recorded functions call through them without a check, so they may run only as
// replacements for an import that was really found.
DirectSoundCreateFn real_direct_sound_create = nullptr;
MmioOpenFn real_mmio_open = nullptr;
// One listener serves all buffers. While it is empty, Play still reaches the device but nothing is
// reported.
std::function<void(const SoundEvent&)> listener;

// The call-out the module is loading: the file name without folder and
// extension of the last file it opened. Its buffer is created next.
std::string loading;

// The folder is cut off before the dot is looked for, so a dot in a folder name does no harm:
// "v1.2\bell" gives "bell", and "snd\pull.up.wav" gives "pull.up" because only the last dot
// counts. The colon covers drive-relative paths such as "C:bell.wav". A null path gives an empty
// name.
std::string file_stem(const char* path) {
    std::string p = path != nullptr ? path : "";
    std::size_t slash = p.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// What both recorders share: they answer for their own interface and IUnknown
// (the real object for anything else), count their references, and release
// the real object with their last one.
template <class Interface>
class Recorder : public Interface {
public:
    STDMETHOD_(HRESULT, QueryInterface)(REFIID riid, void** out) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, *iid_)) {
            // COM requires a successful query to hand out a counted reference, which the caller
            // gives back through Release.
            this->AddRef();
            *out = this;
            return S_OK;
        }
        // A reference obtained here is counted by the real object and not in refs_.
        return real_->QueryInterface(riid, out);
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
    STDMETHOD_(ULONG, Release)() override {
        // The count is copied to a local because refs_ no longer exists once the object has
        // deleted itself.
        ULONG left = --refs_;
        if (left == 0) {
            real_->Release();
            delete this;
        }
        return left;
    }

protected:
    // Takes over the reference the caller got when the real object was created, so there is no
    // AddRef here; the single real_->Release() in Release balances it. The IID is kept by address
    // and must outlive the recorder, as the global IID constants do.
    Recorder(Interface* real, const IID& iid) : real_(real), iid_(&iid) {}
    // Protected so that outside code cannot delete a recorder and has to use Release; virtual so
    // that `delete this` in the base also destroys the derived members, such as label_.
    virtual ~Recorder() = default;
    Interface* real_;

private:
    const IID* iid_;
    // Starts at one for the reference that goes to the module with the new object.
    ULONG refs_ = 1;
};

class RecordedBuffer : public Recorder<IDirectSoundBuffer> {
public:
    // The label is the buffer's own copy, so a later file open changes `loading` but not the name
    // of an existing buffer.
    RecordedBuffer(IDirectSoundBuffer* real, std::string label)
        : Recorder(real, IID_IDirectSoundBuffer), label_(std::move(label)) {}

    STDMETHOD(GetCaps)(LPDSBCAPS caps) override { return real_->GetCaps(caps); }
    STDMETHOD(GetCurrentPosition)(LPDWORD play, LPDWORD write) override { return real_->GetCurrentPosition(play, write); }
    STDMETHOD(GetFormat)(LPWAVEFORMATEX f, DWORD size, LPDWORD written) override {
        return real_->GetFormat(f, size, written);
    }
    STDMETHOD(GetVolume)(LPLONG v) override { return real_->GetVolume(v); }
    STDMETHOD(GetPan)(LPLONG p) override { return real_->GetPan(p); }
    STDMETHOD(GetFrequency)(LPDWORD f) override { return real_->GetFrequency(f); }
    STDMETHOD(GetStatus)(LPDWORD s) override { return real_->GetStatus(s); }
    STDMETHOD(Initialize)(LPDIRECTSOUND ds, LPCDSBUFFERDESC d) override { return real_->Initialize(ds, d); }
    STDMETHOD(Lock)(DWORD offset, DWORD bytes, LPVOID* r1, LPDWORD n1, LPVOID* r2, LPDWORD n2, DWORD flags) override {
        return real_->Lock(offset, bytes, r1, n1, r2, n2, flags);
    }
    STDMETHOD(Play)(DWORD reserved, DWORD priority, DWORD flags) override {
        // The device leaves a sound that is still playing alone, and starts a
        // finished one again from its beginning.
        DWORD status = 0;
        // The status has to be read before Play, since afterwards a newly started sound would look
        // the same as one that was already running. If GetStatus fails, the buffer counts as not
        // playing.
        bool was_playing = SUCCEEDED(real_->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
        HRESULT r = real_->Play(reserved, priority, flags);
        // A failed Play is "refused" whatever the earlier status. Two successful calls in a row on
        // an idle buffer give "started" and then, if the sound is still running, "playing".
        const char* result = FAILED(r) ? "refused" : was_playing ? "playing" : "started";
        // The listener runs inside the module's Play call and on its thread, so the module waits
        // until it returns.
        if (listener)
            listener({label_, asked_volume_, (flags & DSBPLAY_LOOPING) != 0 ? 1 : 0, result});
        return r;
    }
    STDMETHOD(SetCurrentPosition)(DWORD at) override { return real_->SetCurrentPosition(at); }
    STDMETHOD(SetFormat)(LPCWAVEFORMATEX f) override { return real_->SetFormat(f); }
    STDMETHOD(SetVolume)(LONG volume) override {
        // Nothing is sent to the listener here; the value goes out with the next Play. It is kept
        // whether or not the device accepts it: after SetVolume(-600), events carry -600 until the
        // next SetVolume.
        asked_volume_ = static_cast<s32>(volume);
        return real_->SetVolume(volume);
    }
    STDMETHOD(SetPan)(LONG pan) override { return real_->SetPan(pan); }
    STDMETHOD(SetFrequency)(DWORD f) override { return real_->SetFrequency(f); }
    STDMETHOD(Stop)() override { return real_->Stop(); }
    STDMETHOD(Unlock)(LPVOID r1, DWORD n1, LPVOID r2, DWORD n2) override { return real_->Unlock(r1, n1, r2, n2); }
    STDMETHOD(Restore)() override { return real_->Restore(); }

private:
    std::string label_;
    // Zero is DirectSound's full volume, with attenuation counted downwards in hundredths of a
    // decibel, so a buffer whose volume was never set reports full volume.
    s32 asked_volume_ = 0;
};

// Exists so that the buffers the module creates can be wrapped in turn; apart from
// CreateSoundBuffer, its device calls are plain forwards.
class RecordedDevice : public Recorder<IDirectSound> {
public:
    explicit RecordedDevice(IDirectSound* real) : Recorder(real, IID_IDirectSound) {}

    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC d, LPLPDIRECTSOUNDBUFFER out, IUnknown* outer) override {
        IDirectSoundBuffer* real = nullptr;
        // The device writes to a local pointer, so the module receives the recorder and not the
        // bare buffer.
        HRESULT r = real_->CreateSoundBuffer(d, &real, outer);
        if (FAILED(r) || real == nullptr) {
            if (out != nullptr)
                *out = real;
            return r;
        }
        *out = new RecordedBuffer(real, loading);
        // The device's own code is returned, as a success need not be S_OK.
        return r;
    }
    STDMETHOD(GetCaps)(LPDSCAPS caps) override { return real_->GetCaps(caps); }
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER original, LPLPDIRECTSOUNDBUFFER copy) override {
        return real_->DuplicateSoundBuffer(original, copy);
    }
    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD level) override {
        return real_->SetCooperativeLevel(window, level);
    }
    STDMETHOD(Compact)() override { return real_->Compact(); }
    STDMETHOD(GetSpeakerConfig)(LPDWORD c) override { return real_->GetSpeakerConfig(c); }
    STDMETHOD(SetSpeakerConfig)(DWORD c) override { return real_->SetSpeakerConfig(c); }
    STDMETHOD(Initialize)(LPCGUID g) override { return real_->Initialize(g); }
};

// Stands in for the module's DirectSoundCreate. Wrapping the device here is what brings the later
// CreateSoundBuffer calls, and through them each Play, to the recorders.
HRESULT WINAPI recorded_direct_sound_create(LPCGUID device, LPDIRECTSOUND* out, LPUNKNOWN outer) {
    IDirectSound* real = nullptr;
    HRESULT r = real_direct_sound_create(device, &real, outer);
    // On failure the module gets the device's error code and pointer as they are, with no recorder
    // around them.
    if (FAILED(r) || real == nullptr) {
        if (out != nullptr)
            *out = real;
        return r;
    }
    *out = new RecordedDevice(real);
    return r;
}

HMMIO WINAPI recorded_mmio_open(LPSTR path, LPMMIOINFO info, DWORD flags) {
    // Set before the open and without regard to its result, so a file that fails to open still
    // becomes the current name.
    loading = file_stem(path);
    return real_mmio_open(path, info, flags);
}

}  // namespace

void route_sound_imports(HMODULE module, RouteImport route) {
    void* create = route(module, "dsound.dll", "DirectSoundCreate", reinterpret_cast<void*>(&recorded_direct_sound_create));
    // Null means the module does not import the function, so no call will arrive through that
    // import and the pointer is left as it was. The two imports are handled independently.
    if (create != nullptr)
        real_direct_sound_create = reinterpret_cast<DirectSoundCreateFn>(create);
    void* open = route(module, "winmm.dll", "mmioOpenA", reinterpret_cast<void*>(&recorded_mmio_open));
    if (open != nullptr)
        real_mmio_open = reinterpret_cast<MmioOpenFn>(open);
}

// Replaces the earlier listener; passing an empty function turns reporting off.
void set_sound_listener(std::function<void(const SoundEvent&)> l) { listener = std::move(l); }

}  // namespace panelhost::sys
