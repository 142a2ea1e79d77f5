// Animated PNG previews. An APNG is a PNG whose first frame is the ordinary
// image (IDAT) and whose later frames follow in fdAT chunks, each announced
// by an fcTL chunk giving its rectangle and how long it shows; acTL up front
// says how many frames there are. Each frame here is only the rectangle that
// changed, laid over the picture before it.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "panelhost/render/render.h"

namespace panelhost::render {

namespace {

void put32(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x >> 24));
    v.push_back(uint8_t(x >> 16));
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

void put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

// The rectangle (x0, y0, x1, y1) of `box` in `img` as filtered PNG rows
// (each row "Up": the difference from the row above), compressed.
std::vector<uint8_t> compress_box(const Image& img, const std::array<int, 4>& box) {
    int w = box[2] - box[0], h = box[3] - box[1];
    std::vector<uint8_t> raw(std::size_t(h) * (std::size_t(w) * 3 + 1));
    std::vector<uint8_t> above(std::size_t(w) * 3, 0), row(std::size_t(w) * 3);
    uint8_t* out = raw.data();
    for (int y = 0; y < h; ++y) {
        const uint32_t* p = &img.px[std::size_t(box[1] + y) * img.w + box[0]];
        for (int x = 0; x < w; ++x) {
            row[std::size_t(x) * 3] = uint8_t(p[x] >> 16);
            row[std::size_t(x) * 3 + 1] = uint8_t(p[x] >> 8);
            row[std::size_t(x) * 3 + 2] = uint8_t(p[x]);
        }
        *out++ = 2;   // Up
        for (std::size_t i = 0; i < row.size(); ++i)
            *out++ = uint8_t(row[i] - above[i]);
        std::swap(above, row);
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 3) != Z_OK)
        throw std::runtime_error("cannot compress a preview frame");
    packed.resize(size);
    return packed;
}

}  // namespace

Image half_size(const Image& img) {
    Image out(std::max(img.w / 2, 1), std::max(img.h / 2, 1));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            int sx = std::min(2 * x, img.w - 1), sy = std::min(2 * y, img.h - 1);
            int sx1 = std::min(sx + 1, img.w - 1), sy1 = std::min(sy + 1, img.h - 1);
            uint32_t q[4] = {img.at(sx, sy), img.at(sx1, sy), img.at(sx, sy1), img.at(sx1, sy1)};
            uint32_t r = 0;
            for (int shift : {0, 8, 16, 24}) {
                unsigned sum = 0;
                for (uint32_t p : q)
                    sum += (p >> shift) & 0xFF;
                r |= uint32_t((sum + 2) / 4) << shift;
            }
            out.px[std::size_t(y) * out.w + x] = r;
        }
    return out;
}

Image enlarge(const Image& img, int s) {
    if (s == 1)
        return img;
    Image out(img.w * s, img.h * s);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.px[std::size_t(y) * out.w + x] = img.at(x / s, y / s);
    return out;
}

AnimatedPng::AnimatedPng(const std::string& path, int w, int h, unsigned longest_ms)
    : path_(path), w_(w), h_(h), longest_ms_(longest_ms), last_(w, h, 0) {
    std::string error;
    if (!out_.open(path, &error))
        throw std::runtime_error(error);
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out_.write(signature, 8);
    std::vector<uint8_t> ihdr;
    put32(ihdr, uint32_t(w));
    put32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});   // 8-bit RGB, deflate, no interlace
    write_chunk("IHDR", ihdr);
    // The frame count is filled in by finish().
    std::vector<uint8_t> actl;
    put32(actl, 0);
    put32(actl, 0);   // play for ever
    write_chunk("acTL", actl);
}

AnimatedPng::~AnimatedPng() = default;   // an unfinished preview is abandoned

void AnimatedPng::write_chunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> head;
    put32(head, uint32_t(data.size()));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty())   // (a null buffer would restart the sum)
        crc = crc32(crc, data.data(), uInt(data.size()));
    std::vector<uint8_t> tail;
    put32(tail, uint32_t(crc));
    out_.write(head.data(), head.size());
    out_.write(data.data(), data.size());
    out_.write(tail.data(), tail.size());
}

void AnimatedPng::flush_pending(unsigned delay_ms) {
    if (!have_pending_)
        return;
    delay_ms = std::clamp(delay_ms, 1u, longest_ms_);
    std::vector<uint8_t> fctl;
    put32(fctl, sequence_++);
    put32(fctl, uint32_t(pending_box_[2] - pending_box_[0]));
    put32(fctl, uint32_t(pending_box_[3] - pending_box_[1]));
    put32(fctl, uint32_t(pending_box_[0]));
    put32(fctl, uint32_t(pending_box_[1]));
    put16(fctl, delay_ms);
    put16(fctl, 1000);
    fctl.push_back(0);   // leave the frame in place for the next one
    fctl.push_back(0);   // replace the rectangle's pixels
    write_chunk("fcTL", fctl);
    if (frames_ == 0) {
        write_chunk("IDAT", pending_);
    } else {
        std::vector<uint8_t> fdat;
        put32(fdat, sequence_++);
        fdat.insert(fdat.end(), pending_.begin(), pending_.end());
        write_chunk("fdAT", fdat);
    }
    ++frames_;
    have_pending_ = false;
}

void AnimatedPng::add(const Image& frame, u32 clock_ms) {
    if (frame.w != w_ || frame.h != h_)
        throw std::runtime_error(path_ + ": a preview frame of another size");
    std::array<int, 4> box = {w_, h_, 0, 0};
    if (frames_ == 0 && !have_pending_) {
        box = {0, 0, w_, h_};   // the first frame is the whole picture
    } else {
        for (int y = 0; y < h_; ++y) {
            const uint32_t* a = &frame.px[std::size_t(y) * w_];
            const uint32_t* b = &last_.px[std::size_t(y) * w_];
            if (std::memcmp(a, b, std::size_t(w_) * 4) == 0)
                continue;
            int x0 = 0, x1 = w_;
            while (a[x0] == b[x0])
                ++x0;
            while (a[x1 - 1] == b[x1 - 1])
                --x1;
            box = {std::min(box[0], x0), std::min(box[1], y), std::max(box[2], x1), std::max(box[3], y + 1)};
        }
        if (box[0] >= box[2])
            return;   // nothing changed: the frame before shows on
    }
    flush_pending(clock_ms - pending_clock_);
    pending_ = compress_box(frame, box);
    pending_box_ = box;
    pending_clock_ = clock_ms;
    have_pending_ = true;
    last_ = frame;
    if (out_.failed())
        throw std::runtime_error(out_.failure());
}

void AnimatedPng::finish(unsigned last_ms) {
    if (out_.stream() == nullptr)
        return;
    if (!have_pending_ && frames_ == 0)
        add(last_, pending_clock_);   // no frame at all: one black one
    flush_pending(last_ms);
    write_chunk("IEND", {});
    // The frame count, now known, into acTL (just after the 8-byte
    // signature and the 25 bytes of IHDR).
    std::vector<uint8_t> actl;
    put32(actl, frames_);
    put32(actl, 0);
    // (A pipe or a device cannot go back: the preview needs a file.)
    if (std::fflush(out_.stream()) != 0 || std::fseek(out_.stream(), 33, SEEK_SET) != 0) {
        out_.abandon();
        throw std::runtime_error(path_ + ": cannot write: the animated preview must be a file, not a pipe or device");
    }
    write_chunk("acTL", actl);
    std::string error;
    if (!out_.commit(&error))
        throw std::runtime_error(error);
}

}  // namespace panelhost::render
