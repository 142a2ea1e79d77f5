// A flight feed: what a flight model says the aircraft is doing, asked at
// each frame's virtual time for the variable values to set. Two sources give
// samples (flight time first, then one value per labelled column): a CSV
// recording (replay) and JSBSim run as a child process sending UDP datagrams
// (jsbsim.h). The feed interpolates between samples to the frame's time and
// turns them into variables by the mapping table (mapping.h) and the radio
// geometry (radios.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "panelhost/core/scenario.h"
#include "panelhost/flight/radios.h"

namespace panelhost::flight {

// What went wrong, with the exit status `run` gives for it: 2 when nothing
// could run (no JSBSim, a script it refuses, an unreadable recording, a
// property missing from the output), 1 when the flight broke off while
// running (the child died, a malformed or truncated datagram or line).
struct FlightError : std::runtime_error {
    int exit_code;
    FlightError(int code, const std::string& what) : std::runtime_error(what), exit_code(code) {}
};

struct Sample {
    double t = 0;                 // flight seconds
    std::vector<double> values;   // one per label
};

class SampleSource {
public:
    virtual ~SampleSource() = default;
    // The columns after the time, as property names.
    virtual const std::vector<std::string>& labels() const = 0;
    // The next sample; false when the flight has ended. Throws FlightError.
    virtual bool next(Sample& s) = 0;
    // Ends the source (a child is stopped); safe to call twice.
    virtual void stop() {}
    // Whether next() has a sample now without waiting. A file or JSBSim
    // always has (next() waits for JSBSim); a stream read as it comes has
    // none while nothing new has arrived.
    virtual bool has_next() { return true; }
    // Whether a sample has come in already, so that next() returns without
    // waiting at all (JSBSim's next datagram may be a sample away).
    virtual bool arrived() { return has_next(); }
};

// What a stream read as it comes (FlightGear's, live) has received so far.
struct StreamNews {
    bool any = false;              // a sample with the flight model ready has come
    double newest_t = 0;           // the newest such sample's flight time (s)
    std::size_t datagrams = 0, malformed = 0;
    bool heard = false;            // any datagram at all has come
    std::chrono::steady_clock::time_point last_at{};    // when the last datagram came
    std::chrono::system_clock::time_point last_wall{};  // the same, on the wall clock
};

class LiveSource : public SampleSource {
public:
    // Takes in what has arrived, without waiting.
    virtual StreamNews news() = 0;
};

// A recorded feed: a header line "Time,PROPERTY,..." then one line a sample.
std::unique_ptr<SampleSource> open_csv(const std::string& path);

// Parses one sample line ("time,v1,v2,...") with exactly `columns` values
// after the time. With `blank_repeats`, an empty value repeats the value of
// the sample `s` held before (how recordings keep steady columns small).
// Returns an empty string, or what is wrong with it.
std::string parse_sample_line(const std::string& line, std::size_t columns, Sample& s, bool blank_repeats = false);

class Feed {
public:
    // Checks that the source carries every property the mapping needs; a
    // missing one is a FlightError (2) naming it and the variables it feeds.
    explicit Feed(std::unique_ptr<SampleSource> source);
    ~Feed();

    // The variables at flight time t (seconds since the flight began, never
    // going back). After the flight's last sample the values hold and
    // ended() turns true.
    // With `wait` false, only the samples that have come are read: a
    // source behind t gives its newest (a paced JSBSim a few samples behind
    // the real clock is not waited for).
    void values_at(double t, std::vector<VarSetting>& out, bool wait = true);
    bool ended() const { return ended_; }
    // Reads samples until one at or after flight time t has come (or the
    // flight has ended), without going past it. From a stream read as it
    // comes, only what has arrived: the values hold at the newest.
    void read_until(double t, bool wait = true);
    // What the receivers got at the time last asked for (values_at).
    const RadioReadings& radios() const { return radio_; }
    // Whether a sample has been read (a stream read as it comes may have none yet).
    bool has_sample() const { return started_; }
    double last_sample_time() const { return next_.t; }

    // The samples the source gives are also written to `out` as CSV, five a
    // flight second, nine significant digits, a value equal to the line
    // above's left blank: a recording to replay.
    void record_to(std::FILE* out);

    void stop();

private:
    bool advance();
    std::unique_ptr<SampleSource> source_;
    std::vector<int> column_of_;   // per feed property: its column in the source
    std::vector<bool> angle_;      // per feed property
    std::vector<int> row_property_;   // per mapping row: its feed property, -1 for none
    Sample prev_, next_;
    bool started_ = false;
    bool ended_ = false;
    std::FILE* record_ = nullptr;
    Sample recorded_;              // the last sample written
    RadioReadings radio_;
    bool any_recorded_ = false;
};

}  // namespace panelhost::flight
