#include "panelhost/core/host.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "panelhost/core/system.h"

namespace panelhost {

namespace {

Host* the_host = nullptr;

std::string hex(u32 v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// The module says how many gauges it has by ending its list with a null
// entry; the host takes the count from there, not from a header of its own,
// so a module with more or fewer gauges loads as it is. A list with no end
// this far is a damaged record.
constexpr std::size_t MAX_GAUGES = 1024;

std::size_t gauge_count(const MODULE_LINKAGE* linkage) {
    GaugeHeader* const* list = linkage->gauges;
    std::size_t n = 0;
    while (n < MAX_GAUGES && list[n] != nullptr)
        ++n;
    return n;
}

void check_records(const Module& m, const std::string& where) {
    if (m.linkage->module_id != MODULE_ID)
        throw LoadError(where + ": module id is " + hex(m.linkage->module_id) + ", expected " + hex(MODULE_ID) +
                        "; this is not the cockpit module");
    if (m.linkage->version != MODULE_VERSION)
        throw LoadError(where + ": linkage version is " + hex(m.linkage->version) + ", expected " +
                        hex(MODULE_VERSION) + "; rebuild the module against this host");
    if (m.imports->panels.id != IMPORT_PANELS)
        throw LoadError(where + ": ImportTable's first entry has id " + hex(m.imports->panels.id) + ", expected " +
                        hex(IMPORT_PANELS));
    if (gauge_count(m.linkage) == MAX_GAUGES)
        throw LoadError(where + ": Linkage's gauge list has no null entry within " + std::to_string(MAX_GAUGES) +
                        " entries; the module's record is damaged");
}

}  // namespace

Module load_module(const std::string& path) {
    Module m;
    m.path = path;
    std::string why;
    m.library = sys::open_library(path, &why);
    if (m.library == nullptr)
        throw LoadError(path + ": cannot load the module: " + why +
                        " (build it with the README's main command, or pass --module PATH)");
    m.linkage = static_cast<MODULE_LINKAGE*>(sys::library_symbol(m.library, "Linkage"));
    m.imports = static_cast<IMPORT_TABLE*>(sys::library_symbol(m.library, "ImportTable"));
    if (m.linkage == nullptr || m.imports == nullptr) {
        std::string missing = m.linkage == nullptr ? "Linkage" : "ImportTable";
        sys::close_library(m.library);
        throw LoadError(path + ": the library exports no '" + missing + "' record; it is not a gauge module");
    }
    try {
        check_records(m, path);
        sys::attach_module(m);
    } catch (...) {
        sys::close_library(m.library);
        throw;
    }
    return m;
}

Module linked_module(MODULE_LINKAGE* linkage, IMPORT_TABLE* imports) {
    Module m;
    m.linkage = linkage;
    m.imports = imports;
    m.path = "(linked in)";
    check_records(m, m.path);
    return m;
}

// ---------------------------------------------------------------------------
// Variables

Variables::Variables() : small_(SMALL_IDS, 0.0) {
    // Texts are handed to the module by a 32-bit handle: keep them below 4 GiB.
    arena_size_ = TEXT_MEMORY;
    arena_ = sys::reserve_low_memory(arena_size_);
    if (arena_ == nullptr)
        throw HostError("cannot reserve text memory below 4 GiB for host texts");
}

Variables::~Variables() {
    sys::release_low_memory(arena_, arena_size_);
}

void Variables::set_number(u32 id, f64 value) {
    values_[id] = value;
    if (id < SMALL_IDS)
        small_[id] = value;
    carries_[id] = Carry::Number;
}

void Variables::set_bits(u32 id, u32 bits) {
    values_[id] = bits_value(bits);
    if (id < SMALL_IDS)
        small_[id] = values_[id];
    carries_[id] = Carry::Bits;
}

namespace {

std::size_t text_class(std::size_t bytes) {
    std::size_t size = 32;
    while (size < bytes)
        size *= 2;
    return size;
}

}  // namespace

std::size_t Variables::text_memory_bound(std::size_t bytes) { return 3 * text_class(bytes + 1); }

void Variables::set_text(u32 id, const std::string& text) {
    // A text keeps its place while it fits, so a handle the module holds stays valid.
    const std::size_t need = text.size() + 1;
    auto it = texts_.find(id);
    if (it == texts_.end() || it->second.size < need) {
        const bool first = it == texts_.end();
        char* at = nullptr;
        std::size_t size = first ? need : text_class(need);
        if (auto spare = free_places_.lower_bound(need); spare != free_places_.end()) {
            at = spare->second;
            size = spare->first;
            free_places_.erase(spare);
        } else {
            if (size > arena_size_ - arena_used_)
                throw HostError("host text memory is full (" + std::to_string(arena_size_ >> 20) +
                                " MiB): too many different texts at once");
            at = arena_ + arena_used_;
            arena_used_ += size;
        }
        if (!first)
            free_places_.emplace(it->second.size, it->second.at);
        it = texts_.insert_or_assign(id, TextPlace{at, size}).first;
    }
    char* place = it->second.at;
    std::memcpy(place, text.c_str(), need);
    values_[id] = bits_value(static_cast<u32>(reinterpret_cast<std::uintptr_t>(place)));
    if (id < SMALL_IDS)
        small_[id] = values_[id];
    carries_[id] = Carry::Text;
}

f64 Variables::large_value(u32 id) const {
    auto it = values_.find(id);
    return it == values_.end() ? 0.0 : it->second;
}

u32 Variables::bits(u32 id) const {
    MODULE_VAR v{id, nullptr, 0, value(id), 0.0};
    return var_bits(v);
}

std::optional<std::string> Variables::text(u32 id) const {
    auto it = texts_.find(id);
    if (it == texts_.end() || carry(id) != Carry::Text)
        return std::nullopt;
    return std::string(it->second.at);
}

Carry Variables::carry(u32 id) const {
    auto it = carries_.find(id);
    return it == carries_.end() ? Carry::Number : it->second;
}

// ---------------------------------------------------------------------------
// Services the module calls

struct Services {
    static void HOSTCALL element_list_query(ElementHeader*) {}
    static void HOSTCALL element_list_install(ElementHeader*, void*) {}
    static void HOSTCALL element_list_initialize(ElementHeader*) {}
    static void HOSTCALL element_list_update(ElementHeader*) {}
    static void HOSTCALL element_list_generate(ElementHeader*, u32) {}
    static void HOSTCALL element_list_plot(ElementHeader*) {}
    static void HOSTCALL element_list_kill(ElementHeader*) {}

    static void HOSTCALL trigger_key_event(u32 id, u32 value) {
        Host* h = the_host;
        h->pending_keys_.push_back({id, value});
        if (h->on_key_event) {
            // The flight's answer (a radio tuned) is the host's own arithmetic.
            sys::FpuPrecision host_side(sys::FpuPrecision::HOST);
            h->on_key_event(h->pending_keys_.back());
        }
    }

    static void HOSTCALL initialize_var(MODULE_VAR* v) {
        Host* h = the_host;
        if (h->installing_ != nullptr) {
            auto& mine = h->bound_by_gauge_[h->installing_];
            if (std::find(mine.begin(), mine.end(), v->id) == mine.end())
                mine.push_back(v->id);
        }
        for (u32 id : h->bound_ids_)
            if (id == v->id)
                return;
        h->bound_ids_.push_back(v->id);
    }

    static void HOSTCALL lookup_var(MODULE_VAR* v) { the_host->refresh(*v); }
};

namespace {
std::vector<SoundEvent> pending_sounds;

// A service code to the gauge's callback, when it has one.
void service(GaugeHeader* g, s32 code) {
    if (g->callback != nullptr)
        g->callback(g, code, 0);
}
}

Host* current_host() { return the_host; }

void Host::report_sound(const SoundEvent& e) { pending_sounds.push_back(e); }

void Host::take_sounds(std::vector<SoundEvent>& into) {
    into.clear();
    into.swap(pending_sounds);
}

Host::Host(Module module) : module_(std::move(module)) {
    if (the_host != nullptr)
        throw HostError("only one panel host can run at a time in one process");
    the_host = this;
    services_ = PANELS{
        Services::element_list_query,  Services::element_list_install, Services::element_list_initialize,
        Services::element_list_update, Services::element_list_generate, Services::element_list_plot,
        Services::element_list_kill,   Services::trigger_key_event,     Services::initialize_var,
        Services::lookup_var,
    };
    pending_sounds.clear();
    sys::listen_for_plays([](const SoundEvent& e) { Host::report_sound(e); });
}

Host::~Host() {
    stop();
    sys::listen_for_plays(nullptr);
    module_.imports->panels.table = nullptr;
    sys::close_library(module_.library);
    the_host = nullptr;
}

void Host::start() {
    if (started_)
        return;
    started_ = true;
    module_.imports->panels.table = &services_;
    sys::FpuPrecision module_side(sys::FpuPrecision::MODULE);
    if (module_.linkage->module_init != nullptr)
        sys::in_sim_root([&] { module_.linkage->module_init(); });
}

void Host::stop() {
    if (!started_ || stopped_)
        return;
    stopped_ = true;
    sys::FpuPrecision module_side(sys::FpuPrecision::MODULE);
    for (GaugeHeader* g : installed_) {
        service(g, SERVICE_PRE_KILL);
        if (g->kill != nullptr)
            g->kill();
        service(g, SERVICE_POST_KILL);
    }
    if (module_.linkage->module_deinit != nullptr)
        sys::in_sim_root([&] { module_.linkage->module_deinit(); });
}

std::vector<GaugeHeader*> Host::gauges() const {
    std::vector<GaugeHeader*> list;
    GaugeHeader* const* all = module_.linkage->gauges;
    for (std::size_t i = 0, n = gauge_count(module_.linkage); i < n; ++i)
        list.push_back(all[i]);
    return list;
}

GaugeHeader* Host::gauge(const std::string& name) const {
    for (GaugeHeader* g : gauges())
        if (g->name != nullptr && name == g->name)
            return g;
    return nullptr;
}

std::vector<ElementHeader*> Host::chain(GaugeHeader* g) {
    std::vector<ElementHeader*> list;
    // A chain that loops back on itself would hang the host; 10000 is far
    // beyond any real gauge.
    for (ElementHeader* e = g->elements != nullptr ? g->elements[0] : nullptr; e != nullptr && list.size() < 10000;
         e = e->child_list != nullptr ? e->child_list[0] : nullptr)
        list.push_back(e);
    return list;
}

std::vector<MouseArea> Host::mouse_areas(GaugeHeader* g) {
    std::vector<MouseArea> list;
    if (g->mouse == nullptr)
        return list;
    for (const MOUSERECT* r = g->mouse; r->kind != MOUSE_END; ++r)
        if (r->kind == MOUSE_CHILD)
            list.push_back({list.size(), r});
    return list;
}

void Host::install(const std::string& name) {
    GaugeHeader* g = gauge(name);
    if (g == nullptr)
        throw HostError("unknown gauge '" + name + "'");
    start();
    std::vector<ElementHeader*> elements = chain(g);
    for (ElementHeader* e : elements) {
        if (e->kind == ELEMENT_STRING) {
            auto* s = as<StringElement>(e);
            auto& buf = text_buffers_[e];
            std::size_t size = static_cast<std::size_t>(s->char_count) + 1;
            buf.assign(size + TEXT_GUARD, TEXT_GUARD_FILL);
            std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(size), '\0');
            s->text = buf.data();
        }
    }
    // As the simulator brings a gauge onto the panel: each routine of its
    // header between the callback's codes before and after it. The variables
    // bound on the install code are the gauge's own.
    sys::FpuPrecision module_side(sys::FpuPrecision::MODULE);
    service(g, SERVICE_PRE_QUERY);
    if (g->query != nullptr)
        g->query();
    service(g, SERVICE_POST_QUERY);
    installing_ = g;
    service(g, SERVICE_INSTALL);
    installing_ = nullptr;
    if (g->install != nullptr)
        g->install(nullptr);
    service(g, SERVICE_POST_INSTALL);
    service(g, SERVICE_PRE_INITIALIZE);
    if (g->initialize != nullptr)
        g->initialize();
    service(g, SERVICE_POST_INITIALIZE);
    service(g, SERVICE_PRE_GENERATE);
    if (g->generate != nullptr)
        g->generate(0);
    service(g, SERVICE_POST_GENERATE);
    installed_.push_back(g);
    chains_.push_back(std::move(elements));
}

std::vector<u32> Host::bound_ids(const std::string& name) const {
    auto it = bound_by_gauge_.find(gauge(name));
    return it == bound_by_gauge_.end() ? std::vector<u32>{} : it->second;
}

bool Host::text_intact(const ElementHeader* e) const {
    auto it = text_buffers_.find(const_cast<ElementHeader*>(e));
    if (it == text_buffers_.end())
        return true;
    const auto* s = reinterpret_cast<const StringElement*>(e);
    const std::vector<char>& buf = it->second;
    std::size_t size = static_cast<std::size_t>(s->char_count) + 1;
    if (s->text != buf.data() || ::strnlen(buf.data(), size) >= size)
        return false;
    for (std::size_t i = size; i < buf.size(); ++i)
        if (buf[i] != TEXT_GUARD_FILL)
            return false;
    return true;
}

void Host::set_clock(u32 ms) { sys::set_clock(ms); }
u32 Host::clock() const { return sys::clock(); }

void Host::refresh(MODULE_VAR& v) {
    if (v.id == 0)
        return;
    v.previous = v.value;
    v.value = vars_.value(v.id);
}

void Host::update_element(ElementHeader* e, u32 n, ElementResult& r) {
    r.n = n;
    r.kind = e->kind;
    r.value = r.x = r.y = r.rotation = 0;
    r.color = 0;
    if (e->kind != ELEMENT_STRING && !r.text.empty())
        r.text.clear();
    auto axis = [&](MODULE_VAR& src, ElementCallback cb) {
        refresh(src);
        return cb != nullptr ? cb(e) : src.value;
    };
    switch (e->kind) {
    case ELEMENT_NEEDLE: {
        auto* x = as<NeedleElement>(e);
        r.value = axis(x->source, x->callback);
        break;
    }
    case ELEMENT_STRING: {
        auto* x = as<StringElement>(e);
        for (MODULE_VAR& v : x->source)
            refresh(v);
        r.value = x->callback != nullptr ? x->callback(e) : x->source[0].value;
        // Most texts read the same as last frame: compared, they are not copied.
        std::size_t len = x->text != nullptr ? ::strnlen(x->text, x->char_count + 1) : 0;
        if (len == 0)
            r.text.clear();
        else if (r.text.size() != len || std::memcmp(r.text.data(), x->text, len) != 0)
            r.text.assign(x->text, len);
        r.color = x->text_color;
        break;
    }
    case ELEMENT_SLIDER: {
        auto* x = as<SliderElement>(e);
        r.x = axis(x->source_x, x->callback_x);
        r.y = axis(x->source_y, x->callback_y);
        break;
    }
    case ELEMENT_ICON: {
        auto* x = as<IconElement>(e);
        r.value = axis(x->source, x->callback);
        break;
    }
    case ELEMENT_MOVING: {
        auto* x = as<MovingElement>(e);
        r.x = axis(x->source_x, x->callback_x);
        r.y = axis(x->source_y, x->callback_y);
        break;
    }
    case ELEMENT_SPRITE: {
        auto* x = as<SpriteElement>(e);
        r.x = axis(x->source_x, x->callback_x);
        r.y = axis(x->source_y, x->callback_y);
        r.rotation = axis(x->source_rotation, x->callback_rotation);
        break;
    }
    default: break;
    }
}

const FrameResult& Host::frame() {
    start();
    // The result is reused from frame to frame, so that a frame allocates
    // nothing once the texts have reached their length.
    FrameResult& f = last_;
    f.frame = ++frame_count_;
    f.clock_ms = clock();
    f.gauges.resize(installed_.size());
    pending_keys_.swap(f.key_events);
    pending_keys_.clear();
    // What the host does between the module's routines is copying and
    // comparing: the whole frame is the module's.
    sys::FpuPrecision module_side(sys::FpuPrecision::MODULE);
    for (std::size_t i = 0; i < installed_.size(); ++i) {
        GaugeHeader* g = installed_[i];
        service(g, SERVICE_PRE_UPDATE);
        if (g->update != nullptr)
            g->update();
        GaugeFrame& gf = f.gauges[i];
        if (gf.gauge != g->name)
            gf.gauge = g->name;
        const std::vector<ElementHeader*>& elements = chains_[i];
        gf.elements.resize(elements.size());
        for (std::size_t n = 0; n < elements.size(); ++n) {
            ElementHeader* e = elements[n];
            ElementResult& r = gf.elements[n];
            update_element(e, static_cast<u32>(n), r);
            // Visibility is what the host draws after the update.
            r.shown = (e->image_flags & IMAGE_HIDDEN) == 0;
        }
        service(g, SERVICE_POST_UPDATE);
        service(g, SERVICE_PRE_DRAW);
        if (g->draw != nullptr)
            g->draw();
        service(g, SERVICE_POST_DRAW);
    }
    f.key_events.swap(pending_keys_);
    pending_keys_.clear();
    take_sounds(f.sounds);
    return f;
}

ClickResult Host::click(const std::string& name, std::size_t area, s32 x, s32 y) { return hold(name, area, 1, x, y); }

ClickResult Host::hold(const std::string& name, std::size_t area, unsigned repeats, s32 x, s32 y) {
    GaugeHeader* g = gauge(name);
    if (g == nullptr)
        throw HostError("unknown gauge '" + name + "'");
    auto areas = mouse_areas(g);
    if (area >= areas.size())
        throw HostError("gauge " + name + " has " + std::to_string(areas.size()) + " mouse area(s); there is no area " +
                        std::to_string(area));
    start();
    const MOUSERECT* r = areas[area].rect;
    unsigned times = (r->flags & MOUSE_REPEAT_BIT) != 0 ? repeats : (repeats > 0 ? 1u : 0u);
    pending_keys_.clear();
    sys::FpuPrecision module_side(sys::FpuPrecision::MODULE);
    for (unsigned i = 0; i < times; ++i) {
        if (r->key_event != 0) {
            Services::trigger_key_event(r->key_event, 0);
        } else if (r->callback != nullptr) {
            MousePoint p{x, y};
            r->callback(&p, r->flags);
        }
    }
    ClickResult c;
    c.key_events = std::move(pending_keys_);
    pending_keys_.clear();
    take_sounds(c.sounds);
    return c;
}

}  // namespace panelhost
