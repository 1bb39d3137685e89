// The office's model of what was observed: every usable section record as
// a run (one section observed once in one direction) with its marks, its
// length and its height difference. The line, the accuracy figures, the
// adjustment, the report and the exports work on this model, not on the
// record files.
#pragma once

#include <string>
#include <vector>

#include "office.h"

namespace office {

// A section's height difference in metres: as its stations give it, the
// corrections applied to it (each named, with how it was found), those
// not applied and why, and the value everything after the reader uses.
struct HeightDifference {
    struct Correction {
        std::string name;
        double value = 0;    // m
        std::string detail;  // what it was computed from
    };
    struct Omission {
        std::string name, why;
    };
    double observed = 0;
    std::vector<Correction> corrections;
    std::vector<Omission> omitted;
    double Corrected() const;
    double Sum() const { return Corrected() - observed; }
    const Correction* Find(const std::string& name) const;
};

// The end of one station along a run: `distance` m of sights from the run's
// start and `height` m of observed height difference from it; the staff
// temperature (°C) when the station carries one.
struct RunStation {
    int number = 0;
    double distance = 0, height = 0;
    bool hasTemperature = false;
    double temperature = 0;
};

// A DDD.MMSSs angle as the field book keeps it (39.54123 is 39° 54' 12.3"),
// in decimal degrees; the sign applies to the whole angle.
double DmsDegrees(double dms);
// The same for a text: false when it is not such an angle (not a number,
// minutes or seconds of 60 or more).
bool DmsDegrees(const std::string& text, double* degrees);

// A mark's position as the field book keeps it (DDD.MMSSs texts).
struct Position {
    std::string longitude, latitude;
    bool Known() const { return !longitude.empty() && !latitude.empty(); }
};

// A staff of the section: its number and its constant.
struct Staff {
    std::string number;
    long constant = 0;
};

struct Run {
    std::string file;      // as given
    std::string identity;  // equal for copies of one record
    std::string mark;      // GO0, BK0, RG1, ...
    bool forward = true;   // a forward run (往测)
    int observation = 1;   // 1 to 6
    std::string from, to;  // in the direction observed
    std::string started;   // YYYYMMDDHHMM, "" unknown
    int order = 0;         // the order its project names (1..4), 0 none
    std::string grade;     // the project's grade as written
    double length = 0;     // m of sights
    HeightDifference dh;
    std::vector<RunStation> stations;  // in order along the run
    Position fromPosition, toPosition;
    Staff back, front;  // at the back and at the front of the first station
    int input = 0;      // its place among the files given
    double Km() const { return length / 1000; }
};

// The runs made of the sections given, and what was left out.
struct Runs {
    std::vector<Run> runs;
    std::vector<std::string> leftOut;  // "file: why"
    int failed = 0;                    // of them unreadable, not record files, open or with defects
};

// Every complete section without defects becomes a run; a two-line section
// gives the mean of its two lines. Abandoned sections are left out quietly
// (counted as left out, not as failed).
Runs RunsOf(const std::vector<Section>& sections);

// The order (1..4) that a section's project names: its grade, or for a
// project that carries its own limits (grade 7) the name of its limit set
// when that names one. 0 when neither does.
int OrderNamed(const Section& s);

}  // namespace office
