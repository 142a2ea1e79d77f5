#include "panelhost/flight/feed.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "panelhost/core/catalogue.h"
#include "panelhost/flight/mapping.h"
#include "panelhost/flight/radios.h"

namespace panelhost::flight {

namespace {

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = line.find(',', start);
        out.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    std::size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

class CsvSource : public SampleSource {
public:
    explicit CsvSource(const std::string& path) : path_(path), in_(path) {
        if (!in_)
            throw FlightError(2, path + ": cannot read the recorded flight: " + std::strerror(errno));
        std::string header;
        if (!std::getline(in_, header))
            throw FlightError(2, path + ": empty; a recorded flight starts with a header line Time,PROPERTY,...");
        auto cols = split(trim(header));
        if (cols.empty() || trim(cols[0]) != "Time")
            throw FlightError(2, path + ":1: the header must start with Time, then the property names");
        for (std::size_t i = 1; i < cols.size(); ++i)
            labels_.push_back(trim(cols[i]));
    }
    const std::vector<std::string>& labels() const override { return labels_; }
    bool next(Sample& s) override {
        std::string line;
        while (std::getline(in_, line)) {
            ++line_no_;
            line = trim(line);
            if (line.empty())
                continue;
            std::string err = parse_sample_line(line, labels_.size(), last_, true);
            if (!err.empty())
                throw FlightError(1, path_ + ":" + std::to_string(line_no_ + 1) + ": " + err);
            s = last_;
            return true;
        }
        return false;
    }

private:
    std::string path_;
    std::ifstream in_;
    std::vector<std::string> labels_;
    std::size_t line_no_ = 0;
    Sample last_;   // blank values repeat it
};

f64 wrap360(f64 a) {
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

}  // namespace

std::string parse_sample_line(const std::string& line, std::size_t columns, Sample& s, bool blank_repeats) {
    auto cols = split(line);
    if (cols.size() != columns + 1)
        return "expected " + std::to_string(columns + 1) + " comma-separated values (time and " +
               std::to_string(columns) + " properties), found " + std::to_string(cols.size()) +
               (cols.size() < columns + 1 ? " (truncated?)" : "");
    bool have_previous = s.values.size() == columns;
    s.values.resize(columns);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        std::string c = trim(cols[i]);
        if (c.empty() && i > 0 && blank_repeats) {
            if (!have_previous)
                return "value " + std::to_string(i + 1) + " is blank on the first sample, with nothing to repeat";
            continue;
        }
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(c.c_str(), &end);
        if (c.empty() || *end != '\0' || !std::isfinite(v))
            return "value " + std::to_string(i + 1) + " ('" + c + "') is not a finite number";
        if (i == 0)
            s.t = v;
        else
            s.values[i - 1] = v;
    }
    return {};
}

std::unique_ptr<SampleSource> open_csv(const std::string& path) { return std::make_unique<CsvSource>(path); }

Feed::Feed(std::unique_ptr<SampleSource> source) : source_(std::move(source)) {
    const auto& labels = source_->labels();
    std::string missing;
    for (const std::string& p : feed_properties()) {
        int col = -1;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // JSBSim names a property without a caption by its full path.
            std::string l = labels[i];
            if (l.rfind("/fdm/jsbsim/", 0) == 0)
                l = l.substr(12);
            if (l == p)
                col = int(i);
        }
        if (col < 0) {
            std::string vars;
            for (const MapRow& r : mapping())
                if (p == r.property)
                    vars += (vars.empty() ? "" : ", ") + var_id_string(r.var);
            missing += "\n  " + p + (vars.empty() ? " (the radios' position)" : " (feeds " + vars + ")");
        }
        column_of_.push_back(col);
        angle_.push_back(is_angle_property(p));
    }
    const auto& props = feed_properties();
    for (const MapRow& r : mapping()) {
        auto at = std::find(props.begin(), props.end(), std::string(r.property));
        row_property_.push_back(at == props.end() ? -1 : int(at - props.begin()));
    }
    if (!missing.empty())
        throw FlightError(2, "the flight's output lacks what the cockpit needs (add these properties to its "
                             "output):" + missing);
}

Feed::~Feed() { stop(); }

void Feed::stop() {
    if (source_)
        source_->stop();
}

void Feed::record_to(std::FILE* out) {
    record_ = out;
    std::fputs("Time", out);
    for (const auto& l : source_->labels())
        std::fprintf(out, ",%s", l.c_str());
    std::fputc('\n', out);
}

bool Feed::advance() {
    Sample s;
    if (!source_->next(s))
        return false;
    if (started_ && s.t < next_.t)
        throw FlightError(1, "the flight's time went back from " + std::to_string(next_.t) + " s to " +
                                 std::to_string(s.t) + " s");
    // Five samples a flight second are plenty between frames of 55 ms: the
    // aircraft moves smoothly between them.
    if (record_ != nullptr && (!any_recorded_ || s.t >= recorded_.t + 0.2 - 1e-9)) {
        std::fprintf(record_, "%.9g", s.t);
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", s.values[i]);
            char before[32] = "";
            if (any_recorded_)
                std::snprintf(before, sizeof before, "%.9g", recorded_.values[i]);
            std::fprintf(record_, ",%s", std::strcmp(text, before) == 0 ? "" : text);
        }
        std::fputc('\n', record_);
        // A blank stands for the same nine digits, which the replay reads back.
        recorded_ = s;
        any_recorded_ = true;
    }
    prev_ = started_ ? next_ : s;
    next_ = std::move(s);
    started_ = true;
    return true;
}

void Feed::read_until(double t, bool wait) {
    if (!started_) {
        if (!source_->has_next())
            return;
        if (!advance())
            throw FlightError(1, "the flight ended before its first sample");
    }
    while (!ended_ && next_.t < t && (wait ? source_->has_next() : source_->arrived()))
        if (!advance()) {
            ended_ = true;
            prev_ = next_;
        }
}

void Feed::values_at(double t, std::vector<VarSetting>& out, bool wait) {
    read_until(t, wait);
    if (!started_) {
        out.clear();   // nothing has come yet: nothing to set
        return;
    }
    // The property values at t: linear between the samples either side,
    // angles the short way round.
    double span = next_.t - prev_.t;
    double w = ended_ || span <= 0 ? 1.0 : std::clamp((t - prev_.t) / span, 0.0, 1.0);
    const auto& props = feed_properties();
    std::vector<double> value(props.size());
    for (std::size_t i = 0; i < props.size(); ++i) {
        double a = prev_.values[std::size_t(column_of_[i])];
        double b = next_.values[std::size_t(column_of_[i])];
        double d = b - a;
        if (angle_[i])
            d = angle_difference(b, a);
        value[i] = a + w * d;
    }
    auto prop = [&](const std::string& name) {
        for (std::size_t i = 0; i < props.size(); ++i)
            if (props[i] == name)
                return value[i];
        return 0.0;
    };
    Position pos{prop(prop_latitude), prop(prop_longitude), prop(prop_altitude), prop(prop_heading)};
    radio_ = read_radios(pos);
    const RadioReadings& radio = radio_;
    auto radio_value = [&](const std::string& name, VarSetting& v) {
        auto num = [&](double x) { v.number = x; };
        if (name == "nav-frequency-bcd")
            v.bits = radio.nav_frequency_bcd;
        else if (name == "nav-ident")
            v.text = radio.nav_ident;
        else if (name == "nav-kind-bits")
            v.bits = radio.nav_kind_bits;
        else if (name == "nav-received") num(radio.nav_received);
        else if (name == "cdi") num(radio.cdi);
        else if (name == "gs-received") num(radio.gs_received);
        else if (name == "gs-deviation") num(radio.gs_deviation);
        else if (name == "dme1") num(radio.dme1_nm);
        else if (name == "dme2") num(radio.dme2_nm);
        else if (name == "vor2-valid") num(radio.vor2_valid);
        else if (name == "vor2-relative") num(radio.vor2_relative_deg);
        else if (name == "adf-valid") num(radio.adf_valid);
        else if (name == "adf-relative") num(radio.adf_relative_deg);
        else if (name == "marker") num(radio.marker);
    };

    out.clear();
    for (std::size_t k = 0; k < mapping().size(); ++k) {
        const MapRow& r = mapping()[k];
        auto prop_of_row = [&] { return value[std::size_t(row_property_[k])]; };
        VarSetting v;
        v.id = r.var;
        v.carry = carry_of(r.var);
        double x = 0;
        switch (r.rule) {
        case Rule::Linear: x = prop_of_row() * r.scale + r.offset; break;
        case Rule::Angle: x = wrap360(prop_of_row() * r.scale + r.offset); break;
        case Rule::Above: x = prop_of_row() > r.offset ? r.scale : 0.0; break;
        case Rule::TimeOfDay: {
            double units = (t + r.offset) / r.scale;
            double within = r.scale >= 3600 ? 24 : 60;
            x = std::fmod(r.scale > 1 ? std::floor(units) : units, within);
            break;
        }
        case Rule::Constant: x = r.offset; break;
        case Rule::Radio: radio_value(r.property, v); out.push_back(v); continue;
        }
        if (v.carry == Carry::Bits)
            v.bits = u32(std::lround(x));
        v.number = x;
        out.push_back(v);
    }
}

}  // namespace panelhost::flight
