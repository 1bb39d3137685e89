// A whole second-order leveling line for the field book on the simulated
// terminal: from a known profile of true heights (seeded, reproducible) it
// plans a forward and a return section between two benchmarks and writes the
// key script that an observer would type: the project, each section's set-up,
// every station's staff readings in the field book's reading order, and the
// special operations of the section menu.
//
// The reading model. The staffs are half-centimetre invar staffs (numbering
// twice the length: division 0.5 mm per unit), read with a Ni002 level
// (0.1 mm of numbering per reading unit, so 0.05 mm of length) whose stadia
// give the sight distance (upper − lower wire) × 0.5 / 10 + 0.4 m. A sight
// whose line stands r mm above the staff's foot at d m reads
//   basic      round(20 r + n)            auxiliary  round(20 r + C + n')
//   upper wire round(2 r + 10 (d − 0.4) + w)   lower wire round(2 r − 10 (d − 0.4) + w')
// with C the staff's constant (the auxiliary scale is offset by it; the field
// book takes it off) and n, n', w, w' independent noise: normal, clipped at
// three standard deviations, kScaleSigma and kWireSigma reading units.
//
// The line: a profile of true heights along the route (straight pieces
// between knots), benchmarks "bm01" at its start and "bm02" at its end (text
// boxes start in lower-case input, so names are typed in lower case).
// Each run has `stations` stations; sights of 31-44 m, back and front within
// 0.6 m and the running difference steered back towards zero. A short river
// crossing lies at the same place of the route in both runs (sights of about
// 70 m). The instrument's line of sight is placed so that both readings keep
// well inside the field book's limits (sight height, the top of the staff).
//
// Events of the forward run, each behind a switch:
//   failedValue  the back basic reading of station 3 is misread by 10 mm,
//                refused by the three-wire check and read again;
//   rollback     station 8 is observed with the front staff sinking 2.5 mm
//                (every check passes), stepped back ("退一站") and observed
//                again;
//   interim      the line is interrupted after station 12 ("间歇") and
//                checked on resumption ("间歇检测") by observing station 12
//                again from a new set-up;
//   river        the river station is observed as a short river crossing
//                ("短跨河"), twice at two instrument heights (in both runs);
//   marks        at the start of the return run, on bm02, the upper and the
//                lower mark are tied ("上下标志联测"), twice.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace line {

// Reading noise, reading units (0.05 mm of length for the scales, 0.5 mm
// for the wires).
const double kScaleSigma = 1.0;
const double kWireSigma = 0.6;
// Length per reading unit of the scales, mm.
const double kScaleUnit = 0.05;

// By default the events that the field book offers are switched on.
struct Options {
    uint32_t seed = 1;
    int stations = 22;  // per run; even, at least 20
    bool failedValue = true;
    bool rollback = true;
    bool interim = true;
    bool river = true;
    bool marks = true;
};

// One sight as typed: the auxiliary reading with its staff's constant.
struct Sight {
    long upper, lower, basic, aux;
};

// One observation of a station (or of the marks): what is typed, in which
// order, and what it means.
struct Observation {
    Sight back, front;
    long backConst, frontConst;  // constants of the staffs at the back and front
    std::string order;           // reading indices in the order asked
    double trueHeight;           // true height difference, m (front − back point)

    // The ten readings as the field book keeps them (index order, auxiliary
    // readings less their constants, distances from the wires).
    void Stored(long v[10], double* backDistance, double* frontDistance) const;
    // The value typed for reading index i.
    long Typed(int i) const;
    // Height difference of the readings (the mean of both scales), m.
    double Height() const;
};

enum StationKind { Plain, RiverCrossing };

struct Station {
    int number;  // 1, 2, ...
    StationKind kind;
    Observation obs;       // the accepted observation (first one of a crossing)
    Observation second;    // the crossing's second observation
    double backX, frontX;  // positions of the back and front points along the route, m
};

struct Run {
    bool forward;
    std::string file;  // 8-character section name
    std::string startPoint, endPoint;
    long backStaffNo;               // the back staff of station 1 (11 or 22)
    std::vector<Station> stations;  // as accepted, in order
    double trueHeight;              // true height difference from start to end point, m
    double length;                  // sum of the true sight distances, m

    // Events (zero / empty when switched off).
    int failedStation = 0;     // station whose value was refused once
    long failedTyped = 0;      // the refused value
    int rollbackStation = 0;   // station stepped back and observed again
    Observation rolledBack;    // its first, discarded observation
    int interimStation = 0;    // last station before the interruption
    Observation interimCheck;  // the observation of that station on resumption
    int riverStation = 0;      // the crossing's station number
};

struct Marks {
    bool done = false;
    std::string point;          // "bm02"
    Observation first, second;  // back: upper mark, front: lower mark
    double trueHeight;          // lower − upper mark, m
};

struct Line {
    Options options;
    std::vector<double> knotX, knotH;  // the profile
    Run runs[2];                       // forward, return
    Marks marks;
    std::string keys;  // the key script

    // True height of the route at x m from bm01.
    double HeightAt(double x) const;
};

// The staff constants of the project (staff 11 and staff 22).
const long kStaff11Const = 60650;
const long kStaff22Const = 50650;

Line Make(const Options& options);

}  // namespace line
