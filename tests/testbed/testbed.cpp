#include "tests/testbed/testbed.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>

#include "panelhost/core/system.h"
#include "platform/posix/posix_host.h"

namespace testbed {

std::string module_path() { return COCKPIT_MODULE_PATH; }

namespace {

std::string fresh_copy() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path();
    std::string path = (dir / ("cockpit-bed-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".so"))
                           .string();
    std::filesystem::copy_file(module_path(), path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

}  // namespace

TestBed::TestBed(std::vector<std::string> gauges, const std::string& host_window, const std::string& sim_root) {
    panelhost::sys::set_host_window(host_window);
    platform::posix::set_sim_root(sim_root.empty() ? std::string(COCKPIT_SIM_ROOT) : sim_root);
    platform::posix::set_time_ms(0);
    copy_path_ = fresh_copy();
    host_ = new panelhost::Host(panelhost::load_module(copy_path_));
    if (gauges.empty())
        for (GaugeHeader* g : host_->gauges())
            gauges.emplace_back(g->name);
    host_->start();
    for (const auto& g : gauges)
        host_->install(g);
}

TestBed::~TestBed() {
    delete host_;
    std::error_code ec;
    std::filesystem::remove(copy_path_, ec);
}

TestBed& TestBed::set(u32 id, f64 value) {
    host_->vars().set_number(id, value);
    return *this;
}

TestBed& TestBed::set_bits(u32 id, u32 bits) {
    host_->vars().set_bits(id, bits);
    return *this;
}

TestBed& TestBed::set_text(u32 id, const std::string& text) {
    host_->vars().set_text(id, text);
    return *this;
}

const FrameResult& TestBed::frame(u32 clock_ms) {
    host_->set_clock(clock_ms);
    last_ = host_->frame();
    return last_;
}

const FrameResult& TestBed::frames(unsigned count, u32 step_ms) {
    for (unsigned i = 0; i < count; ++i)
        frame(clock() + step_ms);
    return last_;
}

const ElementResult& TestBed::element(const std::string& gauge, u32 n) const {
    for (const auto& g : last_.gauges)
        if (g.gauge == gauge && n < g.elements.size())
            return g.elements[n];
    ADD_FAILURE() << "no element " << n << " of gauge " << gauge << " in the last frame";
    static ElementResult none;
    return none;
}

ClickResult TestBed::click(const std::string& gauge, std::size_t area, s32 x, s32 y) {
    return host_->click(gauge, area, x, y);
}

ClickResult TestBed::hold(const std::string& gauge, std::size_t area, unsigned repeats, s32 x, s32 y) {
    return host_->hold(gauge, area, repeats, x, y);
}

std::vector<std::string> TestBed::sounds() const {
    std::vector<std::string> names;
    for (const auto& s : last_.sounds)
        names.push_back(s.sound);
    return names;
}

void* TestBed::symbol(const std::string& name) {
    void* p = ::dlsym(host_->module().library, name.c_str());
    if (p == nullptr)
        throw panelhost::HostError("the module has no global named '" + name + "'");
    return p;
}

}  // namespace testbed
