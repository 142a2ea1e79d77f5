#include "panelhost/flight/radios.h"

#include <algorithm>
#include <cmath>

namespace panelhost::flight {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double FT_PER_NM = 6076.12;
constexpr double FT_PER_DEG_LAT = 60.0 * FT_PER_NM;
constexpr double RAD = PI / 180.0;

// Full-scale deflections (the needle at 127): a localizer's course sector is
// +-2.5 deg, a glide slope's +-0.7 deg (two dots of 0.35 deg), a VOR's +-10 deg.
constexpr double LOC_FULL_SCALE_DEG = 2.5;
constexpr double GS_FULL_SCALE_DEG = 0.7;

// A localizer is received within +-35 deg of its course in front of it; a
// glide slope within +-8 deg of the course in front of its own antenna (the
// approach side: an aircraft departing past it has none) and 10 nm.
constexpr double LOC_COVERAGE_DEG = 35.0;
constexpr double GS_COVERAGE_DEG = 8.0;

// A marker is heard inside its cone: 1,500 ft round the beacon at low level,
// widening with height.
constexpr double MARKER_RADIUS_FT = 1500.0;

// Runway 27 of the demo airport: 6,000 ft long from the threshold (the
// airport reference point) westward. The approach comes from the east on
// course 270.
const std::vector<Navaid> all_navaids = {
    // Where each stands: past the far end; abeam the touchdown zone; with the
    // glide slope; 8 nm north-east; at the outer marker, 4 nm out.
    // kind                     ident   bearing  distance ft  elev ft  freq     course  range nm
    {NavaidKind::Localizer,    "IKRV",  270.0,   7000.0,      500.0,   110.90,  270.0,  18.0},
    {NavaidKind::GlideSlope,   "IKRV",  270.0,   1000.0,      500.0,   110.90,  3.0,    10.0},
    {NavaidKind::Dme,          "IKRV",  270.0,   1000.0,      500.0,   110.90,  0.0,    25.0},
    {NavaidKind::Vor,          "KRV",   60.0,    48609.0,     900.0,   114.30,  0.0,    40.0},
    {NavaidKind::Ndb,          "KR",    90.0,    24304.5,     500.0,   380.0,   0.0,    25.0},
    {NavaidKind::OuterMarker,  "",      90.0,    24304.5,     500.0,   0.0,     0.0,    0.0},
    {NavaidKind::MiddleMarker, "",      90.0,    3500.0,      500.0,   0.0,     0.0,    0.0},
};

const Navaid& find(NavaidKind k) {
    return *std::find_if(all_navaids.begin(), all_navaids.end(), [k](const Navaid& n) { return n.kind == k; });
}

double wrap360(double a) {
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// Four BCD digits of a frequency's tens, units, tenths and hundredths of MHz
// (the leading 1 is implied): 110.90 MHz is 0x1090.
std::uint32_t nav_bcd(double mhz) {
    int hundredths = int(std::lround(mhz * 100.0)) % 10000;
    std::uint32_t bcd = 0;
    for (int shift = 0; shift < 16; shift += 4) {
        bcd |= std::uint32_t(hundredths % 10) << shift;
        hundredths /= 10;
    }
    return bcd;
}

struct Relative {
    double east_ft, north_ft, horizontal_ft, slant_nm, bearing_deg;
};

Relative relative_to(const Navaid& n, const Position& p) {
    double ae, an, ne, nn;
    local_feet(p.lat_deg, p.lon_deg, &ae, &an);
    ne = std::sin(n.bearing_deg * RAD) * n.distance_ft;
    nn = std::cos(n.bearing_deg * RAD) * n.distance_ft;
    Relative r;
    r.east_ft = ae - ne;   // the aircraft from the station
    r.north_ft = an - nn;
    r.horizontal_ft = std::hypot(r.east_ft, r.north_ft);
    double dz = p.altitude_ft - n.elevation_ft;
    r.slant_nm = std::hypot(r.horizontal_ft, dz) / FT_PER_NM;
    r.bearing_deg = wrap360(std::atan2(-r.east_ft, -r.north_ft) / RAD);   // from the aircraft to the station
    return r;
}

double clamp127(double v) { return std::clamp(v, -127.0, 127.0); }

}  // namespace

const std::vector<Navaid>& navaids() { return all_navaids; }

void local_feet(double lat_deg, double lon_deg, double* east_ft, double* north_ft) {
    *north_ft = (lat_deg - airport_lat_deg) * FT_PER_DEG_LAT;
    *east_ft = (lon_deg - airport_lon_deg) * FT_PER_DEG_LAT * std::cos(airport_lat_deg * RAD);
}

void place_from_airport(double bearing, double distance_ft, double* lat_deg, double* lon_deg) {
    *lat_deg = airport_lat_deg + std::cos(bearing * RAD) * distance_ft / FT_PER_DEG_LAT;
    double ft_per_deg_lon = FT_PER_DEG_LAT * std::cos(airport_lat_deg * RAD);
    *lon_deg = airport_lon_deg + std::sin(bearing * RAD) * distance_ft / ft_per_deg_lon;
}

double bearing_deg(double from_lat, double from_lon, double to_lat, double to_lon) {
    double fe, fn, te, tn;
    local_feet(from_lat, from_lon, &fe, &fn);
    local_feet(to_lat, to_lon, &te, &tn);
    return wrap360(std::atan2(te - fe, tn - fn) / RAD);
}

double angle_difference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d <= -180.0)
        d += 360.0;
    return d;
}

RadioReadings read_radios(const Position& p) {
    RadioReadings r;
    const Navaid& loc = find(NavaidKind::Localizer);
    const Navaid& gs = find(NavaidKind::GlideSlope);
    const Navaid& dme = find(NavaidKind::Dme);
    const Navaid& vor = find(NavaidKind::Vor);
    const Navaid& ndb = find(NavaidKind::Ndb);

    r.nav_frequency_bcd = nav_bcd(loc.frequency);
    r.nav_ident = loc.ident;
    r.nav_kind_bits = 0x80;
    r.nav_course_deg = loc.course_deg;

    // Localizer: the bearing from the antenna to the aircraft against the
    // reciprocal of the course (the aircraft approaches from that side).
    Relative l = relative_to(loc, p);
    double radial = wrap360(std::atan2(l.east_ft, l.north_ft) / RAD);   // from the antenna
    double off = angle_difference(radial, wrap360(loc.course_deg + 180.0));
    r.nav_received = l.slant_nm <= loc.range_nm && std::fabs(off) <= LOC_COVERAGE_DEG;
    // Flying the course, a radial clockwise of the inbound one puts the
    // aircraft left of the centre line: the course lies to the right.
    if (r.nav_received) {
        r.cdi = clamp127(off / LOC_FULL_SCALE_DEG * 127.0);
        r.loc_deviation_deg = off;
        r.loc_distance_ft = l.horizontal_ft;
    }

    Relative g = relative_to(gs, p);
    double gs_radial = wrap360(std::atan2(g.east_ft, g.north_ft) / RAD);   // from the antenna
    double gs_off = angle_difference(gs_radial, wrap360(loc.course_deg + 180.0));
    r.gs_received = g.slant_nm <= gs.range_nm && std::fabs(off) <= GS_COVERAGE_DEG &&
                    std::fabs(gs_off) <= GS_COVERAGE_DEG && r.nav_received;
    if (r.gs_received) {
        double angle = std::atan2(p.altitude_ft - gs.elevation_ft, g.horizontal_ft) / RAD;
        r.gs_deviation = clamp127((angle - gs.course_deg) / GS_FULL_SCALE_DEG * 127.0);
        r.gs_deviation_deg = angle - gs.course_deg;
        r.gs_distance_ft = g.horizontal_ft;
    }

    Relative d = relative_to(dme, p);
    if (d.slant_nm <= dme.range_nm)
        r.dme1_nm = d.slant_nm;

    Relative v = relative_to(vor, p);
    r.vor2_valid = v.slant_nm <= vor.range_nm;
    if (r.vor2_valid) {
        r.dme2_nm = v.slant_nm;
        r.vor2_relative_deg = wrap360(v.bearing_deg - p.heading_deg);
    }

    Relative n = relative_to(ndb, p);
    r.adf_valid = n.slant_nm <= ndb.range_nm;
    if (r.adf_valid)
        r.adf_relative_deg = wrap360(n.bearing_deg - p.heading_deg);

    for (const Navaid& m : all_navaids) {
        if (m.kind != NavaidKind::OuterMarker && m.kind != NavaidKind::MiddleMarker)
            continue;
        Relative mr = relative_to(m, p);
        double height = std::max(0.0, p.altitude_ft - m.elevation_ft);
        if (mr.horizontal_ft <= MARKER_RADIUS_FT + 0.5 * height)
            r.marker = m.kind == NavaidKind::OuterMarker ? 1 : 2;
    }
    return r;
}

}  // namespace panelhost::flight
