/*
 * Packs the cockpit's gauge answers into a compact binary message and unpacks it again. The
 * encoder compares two sets of frames and writes the gauges and fields that differ, or a full
 * message measured against blank answers. The decoder applies such a message to the frames its
 * caller holds, so a delta makes sense only on top of the state it was measured from. Gauges and
 * elements are named by their position, which both sides must therefore keep in the same order.
 */
#include "panelhost/serve/wire.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "panelhost/render/render.h"

namespace panelhost::wire {

namespace {

using u8 = std::uint8_t;
using u64 = std::uint64_t;

// The fields of an element's answer, by their bit in a record.
enum Field : u8 {
    // Says that the shown state is part of this record; the state itself travels in IS_SHOWN.
    SHOWN = 1,
    VALUE = 2,
    X = 4,
    Y = 8,
    ROTATION = 16,
    TEXT = 32,
    COLOUR = 64,
    IS_SHOWN = 128,
};
constexpr u8 ALL_FIELDS = SHOWN | VALUE | X | Y | ROTATION | TEXT | COLOUR;

// What a reader starts each element from on a full message (and on a gauge
// whose elements it did not have): shown, every number 0, no text, colour 0.
const ElementResult BLANK{};

// The flags byte.
constexpr u8 FULL = 1, NIGHT = 2, PANEL_LIGHTS = 4;

// Compares bits, not numbers: with == a NaN would differ from itself and be resent every frame,
// and a change from 0 to -0 would be missed.
bool same(f64 a, f64 b) { return std::memcmp(&a, &b, sizeof a) == 0; }   // NaN and -0 as the trace has them

// The mask of fields in which b differs from a, 0 when none do. IS_SHOWN is never set here; the
// encoder adds it from the new answer.
u8 changed(const ElementResult& a, const ElementResult& b) {
    u8 m = 0;
    if (a.shown != b.shown) m |= SHOWN;
    if (!same(a.value, b.value)) m |= VALUE;
    if (!same(a.x, b.x)) m |= X;
    if (!same(a.y, b.y)) m |= Y;
    if (!same(a.rotation, b.rotation)) m |= ROTATION;
    if (a.text != b.text) m |= TEXT;
    if (a.color != b.color) m |= COLOUR;
    return m;
}

// Appends the low `bytes` bytes of v, lowest first: 0x0102 in 2 bytes goes out as 02 01. Higher
// bytes are dropped silently, so callers check the range where it matters.
void put(std::string& out, u64 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void put_f64(std::string& out, f64 v) {
    u64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(out, bits, 8);
}

// Counts and indexes take one byte on the wire; a larger one throws rather than wrapping round.
u8 small(std::size_t n, const char* what) {
    if (n > 255)
        throw std::logic_error(std::string("the answers carry at most 255 ") + what);
    return u8(n);
}

// Reads through a message in order. `at` moves only after a length check, so it never passes the
// end and the subtraction in those checks cannot wrap.
struct Reader {
    std::string_view in;
    std::size_t at = 0;
    u64 get(int bytes, const char* what) {
        if (in.size() - at < std::size_t(bytes))
            throw std::runtime_error("the answers message ends inside " + std::string(what) + " at byte " +
                                     std::to_string(at) + " of " + std::to_string(in.size()));
        u64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= u64(u8(in[at + i])) << (8 * i);
        at += bytes;
        return v;
    }
    f64 get_f64(const char* what) {
        u64 bits = get(8, what);
        f64 v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The view points into the message, so the callers copy it into a string.
    std::string_view take(std::size_t n, const char* what) {
        if (in.size() - at < n)
            throw std::runtime_error("the answers message ends inside " + std::string(what) + " at byte " +
                                     std::to_string(at) + " of " + std::to_string(in.size()));
        std::string_view s = in.substr(at, n);
        at += n;
        return s;
    }
};

}  // namespace

// The layout's gauges that are installed, in layout order. Site's constructor filters the hello's
// gauges by the same test, so the two lists line up.
std::vector<std::string> cockpit_gauges(Host& host) {
    std::vector<std::string> out;
    const auto& installed = host.installed();
    for (const auto& p : render::default_layout().gauges) {
        GaugeHeader* g = host.gauge(p.gauge);
        if (g != nullptr && std::find(installed.begin(), installed.end(), g) != installed.end())
            out.push_back(p.gauge);
    }
    return out;
}

std::string encode_answers(const AnswersHeader& h, const std::vector<GaugeFrame>& was,
                           const std::vector<GaugeFrame>& now) {
    std::string out;
    out.reserve(64 + h.json.size());
    put(out, ANSWERS, 1);
    put(out, (h.full ? FULL : 0) | (h.night ? NIGHT : 0) | (h.panel_lights ? PANEL_LIGHTS : 0), 1);
    put(out, h.frame, 4);
    put(out, h.clock_ms, 4);
    put(out, h.json.size(), 4);
    out += h.json;
    // The number of gauges is known only after the loop, so a zero byte holds its place.
    const std::size_t count_at = out.size();
    put(out, 0, 1);
    std::size_t gauges = 0;
    for (std::size_t g = 0; g < now.size(); ++g) {
        const auto& elements = now[g].elements;
        // With no earlier elements, or a different number of them, there is nothing to compare by
        // position. From 3 elements to 5, all 5 are sent with every field.
        const bool whole = h.full || g >= was.size() || was[g].elements.size() != elements.size();
        const std::size_t head = out.size();
        put(out, small(g, "gauges"), 1);
        put(out, small(elements.size(), "elements a gauge"), 1);
        put(out, 0, 1);
        std::size_t records = 0;
        for (std::size_t e = 0; e < elements.size(); ++e) {
            const ElementResult& r = elements[e];
            // The whole cockpit says only what differs from a blank answer:
            // most elements of a cockpit at rest are shown at 0, uncoloured.
            u8 m = h.full ? changed(BLANK, r) : whole ? ALL_FIELDS : changed(was[g].elements[e], r);
            if (m == 0)
                continue;
            ++records;
            put(out, e, 1);
            // An element that is shown and moved only in x has mask 4, written as 4 | 128 = 132,
            // and its record takes 1 + 1 + 8 = 10 bytes.
            put(out, m | (r.shown ? IS_SHOWN : 0), 1);
            if (m & VALUE) put_f64(out, r.value);
            if (m & X) put_f64(out, r.x);
            if (m & Y) put_f64(out, r.y);
            if (m & ROTATION) put_f64(out, r.rotation);
            if (m & TEXT) {
                if (r.text.size() > 0xFFFF)
                    throw std::logic_error("a readout's text over 65535 bytes");
                put(out, r.text.size(), 2);
                out += r.text;
            }
            if (m & COLOUR) put(out, r.color, 4);
        }
        // A gauge with no change is taken back out of a delta. A whole one stays even without
        // records, since its head tells the reader how many elements it has.
        if (records == 0 && !whole) {
            out.resize(head);
            continue;
        }
        // The third byte of the head, after the gauge's index and its element count.
        out[head + 2] = char(small(records, "records a gauge"));
        ++gauges;
    }
    out[count_at] = char(small(gauges, "gauges"));
    return out;
}

// Reads fields in exactly the order encode_answers writes them. Throws on a malformed message.
AnswersHeader apply_answers(std::string_view message, std::vector<GaugeFrame>& gauges) {
    Reader r{message};
    AnswersHeader h;
    if (unsigned p = unsigned(r.get(1, "the protocol")); p != ANSWERS)
        throw std::runtime_error("an answers message is protocol " + std::to_string(ANSWERS) + ", this one says " +
                                 std::to_string(p));
    u8 flags = u8(r.get(1, "the flags"));
    h.full = flags & FULL;
    h.night = flags & NIGHT;
    h.panel_lights = flags & PANEL_LIGHTS;
    h.frame = u32(r.get(4, "the frame"));
    h.clock_ms = u32(r.get(4, "the clock"));
    h.json = std::string(r.take(std::size_t(r.get(4, "the JSON's length")), "the JSON"));
    // Works on a separate vector, so a message that throws halfway leaves the caller's gauges as
    // they were.
    std::vector<GaugeFrame> out = h.full ? std::vector<GaugeFrame>(gauges.size()) : gauges;
    // Names are not in the message; a full one starts from empty frames and needs them carried
    // over.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].gauge = gauges[i].gauge;
    const std::size_t count = std::size_t(r.get(1, "the gauges' count"));
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t g = std::size_t(r.get(1, "a gauge's index"));
        const std::size_t elements = std::size_t(r.get(1, "a gauge's elements"));
        const std::size_t records = std::size_t(r.get(1, "a gauge's records"));
        if (g >= out.size())
            throw std::runtime_error("the answers name gauge " + std::to_string(g) + "; the hello has " +
                                     std::to_string(out.size()));
        auto& els = out[g].elements;
        // A full message starts every element from the blank answer (`out`
        // holds no elements yet); a delta naming another length starts so too.
        if (els.size() != elements) {
            els.assign(elements, BLANK);
            // An element's number is not sent either: it is its position.
            for (std::size_t e = 0; e < elements; ++e)
                els[e].n = u32(e);
        }
        for (std::size_t i = 0; i < records; ++i) {
            const std::size_t e = std::size_t(r.get(1, "an element's index"));
            const u8 m = u8(r.get(1, "an element's fields"));
            if (e >= els.size())
                throw std::runtime_error("the answers name element " + std::to_string(e) + " of gauge " +
                                         std::to_string(g) + ", which has " + std::to_string(els.size()));
            ElementResult& x = els[e];
            // Without SHOWN the IS_SHOWN bit is ignored and the old state stays.
            if (m & SHOWN) x.shown = (m & IS_SHOWN) != 0;
            if (m & VALUE) x.value = r.get_f64("a value");
            if (m & X) x.x = r.get_f64("an x");
            if (m & Y) x.y = r.get_f64("a y");
            if (m & ROTATION) x.rotation = r.get_f64("a rotation");
            if (m & TEXT) x.text = std::string(r.take(std::size_t(r.get(2, "a text's length")), "a text"));
            if (m & COLOUR) x.color = u32(r.get(4, "a colour"));
        }
    }
    // Leftover bytes mean the two sides disagree about the format, so nothing is applied.
    if (r.at != message.size())
        throw std::runtime_error("the answers message has " + std::to_string(message.size() - r.at) +
                                 " bytes after its last gauge");
    gauges = std::move(out);
    return h;
}

}  // namespace panelhost::wire
