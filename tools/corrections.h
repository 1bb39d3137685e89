// The corrections of a section's height difference that second-order
// leveling applies before its lines are closed and adjusted:
// - staff length: the mean metre-length error of the section's two staffs
//   times its height difference;
// - staff temperature: per station the staffs' expansion since their
//   calibration, α (t − t0), times the station's height difference, t the
//   staff temperature recorded last at or before the station;
// - normal gravity (level surfaces that are not parallel):
//   ε = −β sin 2φ H Δφ, φ the mean latitude of the section's ends, Δφ the
//   end's latitude minus the start's in radians, H the mean approximate
//   height of the ends.
// The gravity-anomaly and tidal corrections need data the record does not
// hold; they are named as not applied.
//
// Each run's height difference keeps its observed value; the corrections
// are added to it by name, with what each was computed from, and those that
// cannot be computed are named with the reason.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "known.h"
#include "runs.h"

namespace office {

// One staff's calibration.
struct StaffCalibration {
    std::string staff;  // its number, or its constant
    double f = 0;       // mean metre-length error, µm per m; + when its metre is longer
    double alpha = 0;   // thermal expansion, 10⁻⁶ per °C
    double t0 = 0;      // °C, the temperature at which f holds
    int line = 0;       // in the file
};

struct Calibration {
    std::vector<StaffCalibration> staffs;
    const StaffCalibration* Find(const std::string& staff) const;
};

// A calibration file: CSV (RFC 4180), one staff a line: staff number or
// constant, f in µm/m, α in 10⁻⁶/°C, t0 in °C. A first line whose f is not
// a number is a header; blank lines and lines starting with '#' are
// skipped. False with `error` (the line and what is wrong) for a line of
// fewer than four fields, a value that is not a number or that no staff
// has (|f| over 1000 µm/m, |α| over 100, t0 outside -50 to 60 °C), a staff
// given twice with other values, or a file without any staff.
bool ParseCalibration(const std::string& text, Calibration* calibration, std::string* error);
bool ReadCalibration(const std::string& path, Calibration* calibration, std::string* error);

// The calibration of a section's staff: by its number, else by its
// constant when that tells it from the `other` staff of the section; null
// when there is none.
const StaffCalibration* CalibrationOf(const Calibration& calibration, const Staff& staff,
                                      const Staff& other);

// The names the corrections go by.
extern const char kStaffLength[];
extern const char kStaffTemperature[];
extern const char kNormalGravity[];
extern const char kGravityAnomaly[];
extern const char kTide[];

// The flattening term of the GRS80 normal gravity formula,
// γ = γe (1 + β sin²φ − β1 sin²2φ).
constexpr double kNormalGravityBeta = 0.0053024;

// Each in metres:
// f (µm/m) times h (m);
double StaffLengthCorrection(double f, double h);
// α (10⁻⁶/°C) times (t − t0) (°C) times h (m);
double StaffTemperatureCorrection(double alpha, double t, double t0, double h);
// −β sin 2φ H Δφ for the latitudes (decimal degrees, north positive) of a
// section's start and end and the mean height H (m) of its ends.
double NormalGravityCorrection(double latitudeFrom, double latitudeTo, double meanHeight);

// Approximate heights of the marks: the known ones, and from them along the
// runs' observed height differences.
std::map<std::string, double> ApproximateHeights(const std::vector<Run>& runs, const Known& known);

struct Correcting {
    const Calibration* calibration = nullptr;  // null: none given
    std::string calibrationName;               // the file, for the texts
    const Known* known = nullptr;              // null: none given
};

struct Corrected {
    std::map<std::string, double> heights;  // the approximate heights used
    std::vector<std::string> unusedStaffs;  // calibrated staffs no run has
};

// Computes the corrections of every run and adds them to its height
// difference (and the omitted ones with their reasons).
Corrected CorrectRuns(std::vector<Run>& runs, const Correcting& how);

}  // namespace office
