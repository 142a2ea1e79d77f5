// The demo airport's radio aids and the geometry that turns the aircraft's
// position into what the navigation gauges read: localizer and glide-slope
// deviations with their flags, DME distances, the ADF and second VOR
// bearings, the marker beacons.
//
// The receivers stay tuned as a crew would for the demo airport's runway 27:
// NAV 1 on the ILS (its DME on DME 1), the second VOR needle and DME 2 on the
// VOR, the ADF on the NDB at the outer marker. Magnetic variation is taken
// as zero there, so the courses below are both true and magnetic.
//
// Geometry is flat-earth about the airport reference point (feet east and
// north): within the 40 nm the aids reach, the error against the great
// circle stays below a tenth of a degree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace panelhost::flight {

enum class NavaidKind { Localizer, GlideSlope, Dme, Vor, Ndb, OuterMarker, MiddleMarker };

struct Navaid {
    NavaidKind kind;
    const char* ident;
    double bearing_deg;        // where the antenna stands: true bearing and distance
    double distance_ft;        // from the airport reference point
    double elevation_ft;       // the antenna's height above sea level
    double frequency;          // MHz (kHz for the NDB); 0 for markers
    double course_deg;         // localizer course, glide-slope angle; 0 otherwise
    double range_nm;           // beyond it the receiver shows no station
};

// The airport reference point: the runway 27 threshold, 500 ft above sea level.
constexpr double airport_lat_deg = 47.0;
constexpr double airport_lon_deg = 8.0;
constexpr double airport_elevation_ft = 500.0;

const std::vector<Navaid>& navaids();

// Where the aircraft is and where it points.
struct Position {
    double lat_deg = 0, lon_deg = 0;
    double altitude_ft = 0;   // above sea level
    double heading_deg = 0;   // true
};

// What the receivers show, in the cockpit's units.
struct RadioReadings {
    std::uint32_t nav_frequency_bcd = 0;   // four BCD digits: 0x1090 for 110.90 MHz
    std::string nav_ident;                 // the tuned station's identifier
    std::uint32_t nav_kind_bits = 0;       // 0x80: a localizer
    bool nav_received = false;
    double nav_course_deg = 0;             // the course selected (the localizer's)
    double cdi = 0;                        // -127..127, positive: the course lies to the right
    bool gs_received = false;
    double gs_deviation = 0;               // -127..127, negative: below the slope
    // What an autopilot flying the ILS takes from the receiver: the angles
    // behind the needles and the distances that turn them into feet off the
    // centre line and the path.
    double loc_deviation_deg = 0;          // off the course seen from the localizer, + when it lies to the right
    double loc_distance_ft = 0;            // to the localizer antenna, across the ground
    double gs_deviation_deg = 0;           // above the path seen from the glide-slope antenna, - below
    double gs_distance_ft = 0;             // to the glide-slope antenna, across the ground
    double dme1_nm = 0;                    // to the ILS's DME; 0 when out of range
    double dme2_nm = 0;                    // to the VOR's DME
    bool vor2_valid = false;
    double vor2_relative_deg = 0;          // bearing to the VOR from the nose, 0..360
    bool adf_valid = false;
    double adf_relative_deg = 0;           // bearing to the NDB from the nose, 0..360
    int marker = 0;                        // 1 outer, 2 middle, 0 none
};

RadioReadings read_radios(const Position& p);

// Helpers, exposed for the tests.
// Feet east and north of the airport reference point.
void local_feet(double lat_deg, double lon_deg, double* east_ft, double* north_ft);
// True bearing (0..360) from one place to another.
double bearing_deg(double from_lat, double from_lon, double to_lat, double to_lon);
// The angle a - b folded into -180..180.
double angle_difference(double a, double b);
// A place `distance_ft` from the airport reference point on true bearing `bearing_deg`.
void place_from_airport(double bearing_deg, double distance_ft, double* lat_deg, double* lon_deg);

}  // namespace panelhost::flight
