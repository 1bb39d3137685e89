// The corrections of the sections' height differences.
#include "corrections.h"

#include <cmath>
#include <set>

#include "csvrecords.h"

namespace office {

const char kStaffLength[] = "staff length";
const char kStaffTemperature[] = "staff temperature";
const char kNormalGravity[] = "normal gravity";
const char kGravityAnomaly[] = "gravity anomaly";
const char kTide[] = "tide";

// Linear search that returns the first match. ParseCalibration never stores one staff twice, so
// the first match is the only one.
const StaffCalibration* Calibration::Find(const std::string& staff) const {
    for (const StaffCalibration& s : staffs)
        if (s.staff == staff) return &s;
    return nullptr;
}

bool ParseCalibration(const std::string& text, Calibration* calibration, std::string* error) {
    std::vector<CsvRecord> records;
    if (!CsvRecords(text, &records, error)) return false;
    // Only the first record that is not skipped can be a header. After it, an f that is not a
    // number is an error.
    bool first = true;
    for (const CsvRecord& r : records) {
        if (r.Skipped()) continue;
        std::string where = "line " + std::to_string(r.line) + ": ";
        if (r.fields.size() < 4) {
            *error = where + "a staff, f (µm/m), α (10⁻⁶/°C) and t0 (°C) expected";
            return false;
        }
        StaffCalibration c;
        c.line = r.line;
        c.staff = Printable(CsvTrim(r.fields[0]));     // as the record's numbers are shown
        // A header is recognised only by its f field. Its staff and its other fields are not
        // checked.
        if (first && !CsvNumber(r.fields[1], &c.f)) {  // a header
            first = false;
            continue;
        }
        first = false;
        static const char* const kWhat[3] = {"f", "α", "t0"};
        // These pointers into c let one loop fill f, α and t0 from fields 1 to 3 and name the
        // failing value from kWhat.
        double* value[3] = {&c.f, &c.alpha, &c.t0};
        for (int k = 0; k < 3; ++k)
            if (!CsvNumber(r.fields[k + 1], value[k])) {
                *error = where + kWhat[k] + " '" + CsvTrim(r.fields[k + 1]) + "' is not a number";
                return false;
            }
        if (c.staff.empty()) {
            *error = where + "the staff's number or constant is missing";
            return false;
        }
        // These bounds catch values given in the wrong unit: an f of 1200 fails, while 20 µm/m
        // passes.
        if (std::fabs(c.f) > 1000) {
            *error = where + Format("f %g is no staff's metre error: give it in µm per m", c.f);
            return false;
        }
        if (std::fabs(c.alpha) > 100) {
            *error =
                where + Format("α %g is no staff's expansion: give it in 10⁻⁶ per °C", c.alpha);
            return false;
        }
        if (c.t0 < -50 || c.t0 > 60) {
            *error = where + Format("t0 %g °C is no calibration temperature", c.t0);
            return false;
        }
        // A staff repeated with exactly equal values is skipped and keeps its first line. Any
        // differing value rejects the file.
        if (const StaffCalibration* k = calibration->Find(c.staff)) {
            if (k->f != c.f || k->alpha != c.alpha || k->t0 != c.t0) {
                *error = where + "staff " + c.staff + " was given on line " +
                         std::to_string(k->line) + " with other values";
                return false;
            }
            continue;
        }
        calibration->staffs.push_back(c);
    }
    // A file holding only a header, comments or blank lines fails here.
    if (calibration->staffs.empty()) {
        *error = "no staff in it";
        return false;
    }
    return true;
}

bool ReadCalibration(const std::string& path, Calibration* calibration, std::string* error) {
    std::string text;
    if (!ReadControlFile(path, &text, error)) return false;
    if (!ParseCalibration(text, calibration, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

const StaffCalibration* CalibrationOf(const Calibration& calibration, const Staff& staff,
                                      const Staff& other) {
    // A number that is not in the calibration falls through to the constant.
    if (!staff.number.empty())
        if (const StaffCalibration* c = calibration.Find(staff.number)) return c;
    // The constant is matched as its decimal text: 604 finds the staff field "604". It is not used
    // when both staffs share it, because it would then pick the same record for both.
    if (staff.constant != 0 && staff.constant != other.constant)
        return calibration.Find(std::to_string(staff.constant));
    return nullptr;
}

// f 20 µm/m on h 1.5 m gives 20e-6 × 1.5 = 0.00003 m.
double StaffLengthCorrection(double f, double h) { return f * 1e-6 * h; }

double StaffTemperatureCorrection(double alpha, double t, double t0, double h) {
    // α 1, t 30 °C, t0 20 °C and h 2 m give 1e-6 × 10 × 2 = 0.00002 m.
    return alpha * 1e-6 * (t - t0) * h;
}

double NormalGravityCorrection(double latitudeFrom, double latitudeTo, double meanHeight) {
    const double rad = std::acos(-1.0) / 180;
    double phi = (latitudeFrom + latitudeTo) / 2 * rad;
    double dphi = (latitudeTo - latitudeFrom) * rad;
    // φ 45° (sin 2φ = 1), H 100 m and Δφ 0.001 rad give −0.0053024 × 100 × 0.001 ≈ −0.00053 m.
    return -kNormalGravityBeta * std::sin(2 * phi) * meanHeight * dphi + 0.0;  // no -0
}

std::map<std::string, double> ApproximateHeights(const std::vector<Run>& runs, const Known& known) {
    std::map<std::string, double> h;
    // Known heights are never overwritten, because a run sets a height only when exactly one of
    // its ends has one.
    for (const KnownHeight& k : known.points) h[k.name] = k.height;
    // Passes repeat until one adds no mark, so the order of the runs does not matter. For example,
    // known A 10 m and run A→B with dh 1.2 give B 11.2 m. The first run to reach a mark sets its
    // height. Marks that no known height reaches stay absent.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Run& r : runs) {
            bool from = h.count(r.from) != 0, to = h.count(r.to) != 0;
            if (from == to) continue;
            if (from)
                h[r.to] = h[r.from] + r.dh.observed;
            else
                h[r.from] = h[r.to] - r.dh.observed;
            grew = true;
        }
    }
    return h;
}

namespace {

std::string StaffName(const Staff& s) {
    // A constant of 0 counts as none and is left out of the name.
    return "staff " + (s.number.empty() ? std::string("(no number)") : s.number) +
           (s.constant ? Format(" (constant %ld)", s.constant) : std::string());
}

// The staffs' corrections: both, or why neither.
void StaffCorrections(Run& r, const Correcting& how, std::set<const StaffCalibration*>* used) {
    HeightDifference& dh = r.dh;
    auto omit = [&dh](const std::string& why) {
        dh.omitted.push_back({kStaffLength, why});
        dh.omitted.push_back({kStaffTemperature, why});
    };
    if (!how.calibration) return omit("no staff calibration given");
    const Staff* staffs[2] = {&r.back, &r.front};
    // The back staff is looked up with the front staff as its other, and the front with the back.
    const StaffCalibration* cal[2] = {CalibrationOf(*how.calibration, r.back, r.front),
                                      CalibrationOf(*how.calibration, r.front, r.back)};
    std::string missing;
    for (int k = 0; k < 2; ++k) {
        // A found calibration counts as used even when its partner is missing, so it is not
        // reported as an unused staff.
        if (cal[k]) used->insert(cal[k]);
        if (!cal[k]) missing += (missing.empty() ? "" : " and ") + StaffName(*staffs[k]);
    }
    // The verb follows the count: one missing staff gives "is", two give "are".
    if (!missing.empty())
        return omit(missing + (cal[0] || cal[1] ? " is" : " are") + " not in the calibration" +
                    (how.calibrationName.empty() ? "" : " " + how.calibrationName));

    // Staff length: the pair's mean metre error on the whole height difference.
    double f = (cal[0]->f + cal[1]->f) / 2;
    dh.corrections.push_back(
        {kStaffLength, StaffLengthCorrection(f, dh.observed),
         Format("f̄ %+.2f µm/m (%s %+.2f, %s %+.2f) × h %+.5f m", f, cal[0]->staff.c_str(),
                cal[0]->f, cal[1]->staff.c_str(), cal[1]->f, dh.observed)});

    // Staff temperature: station by station with the temperature recorded
    // last at or before it, the pair's mean expansion.
    double sum = 0, previous = 0, t = 0, low = 0, high = 0;
    bool have = false;
    for (const RunStation& st : r.stations) {
        // st.height runs cumulatively from 0 along the run, so h is this station's own height
        // difference.
        double h = st.height - previous;
        previous = st.height;
        // A station without a temperature reuses the last one recorded. low and high span only the
        // recorded values.
        if (st.hasTemperature) {
            t = st.temperature;
            low = have ? std::fmin(low, t) : t;
            high = have ? std::fmax(high, t) : t;
            have = true;
        }
        // The staff-length correction is already stored, so only the temperature correction is
        // omitted, and the run stops here.
        if (!have) {
            dh.omitted.push_back(
                {kStaffTemperature,
                 Format("no staff temperature recorded at or before station %d", st.number)});
            return;
        }
        // Each staff uses its own α and t0, and the two corrections are averaged.
        sum += (StaffTemperatureCorrection(cal[0]->alpha, t, cal[0]->t0, h) +
                StaffTemperatureCorrection(cal[1]->alpha, t, cal[1]->t0, h)) /
               2;
    }
    dh.corrections.push_back(
        {kStaffTemperature, sum,
         Format("α (t − t0) × h over %d stations, t %.2f to %.2f °C; %s: α %.2f×10⁻⁶/°C, t0 "
                "%.1f °C; %s: α %.2f×10⁻⁶/°C, t0 %.1f °C",
                (int)r.stations.size(), low, high, cal[0]->staff.c_str(), cal[0]->alpha, cal[0]->t0,
                cal[1]->staff.c_str(), cal[1]->alpha, cal[1]->t0)});
}

void NormalGravity(Run& r, const Correcting& how, const std::map<std::string, double>& heights) {
    HeightDifference& dh = r.dh;
    auto omit = [&dh](const std::string& why) { dh.omitted.push_back({kNormalGravity, why}); };
    double lat[2];
    const Position* at[2] = {&r.fromPosition, &r.toPosition};
    const std::string* name[2] = {&r.from, &r.to};
    for (int k = 0; k < 2; ++k) {
        // Both ends need a readable latitude. The first end that lacks one gives the reason.
        if (at[k]->latitude.empty()) return omit("the record holds no position of " + *name[k]);
        if (!DmsDegrees(at[k]->latitude, &lat[k]) || std::fabs(lat[k]) > 90)
            return omit("the latitude of " + *name[k] + " '" + at[k]->latitude +
                        "' is not an angle");
    }
    auto from = heights.find(r.from), to = heights.find(r.to);
    if (from == heights.end() || to == heights.end())
        return omit(how.known
                        ? "no known height reaches " + r.from
                        : std::string("the marks' heights are not known: no known heights given"));
    // For example, ends at 100 m and 102 m give H 101 m.
    double H = (from->second + to->second) / 2;
    dh.corrections.push_back(
        {kNormalGravity, NormalGravityCorrection(lat[0], lat[1], H),
         Format("φ %.5f° to %.5f° (Δφ %+.3f′), H %.2f m (%s %.2f m, %s %.2f m)", lat[0], lat[1],
                (lat[1] - lat[0]) * 60, H, r.from.c_str(), from->second, r.to.c_str(),
                to->second)});
}

}  // namespace

Corrected CorrectRuns(std::vector<Run>& runs, const Correcting& how) {
    Corrected out;
    Known none;
    // An empty Known is used when none is given, which leaves heights empty.
    out.heights = ApproximateHeights(runs, how.known ? *how.known : none);
    std::set<const StaffCalibration*> used;
    for (Run& r : runs) {
        // Clearing first means a second call on the same runs does not add the corrections again.
        r.dh.corrections.clear();
        r.dh.omitted.clear();
        StaffCorrections(r, how, &used);
        NormalGravity(r, how, out.heights);
        // These two are named as omitted for every run, after the staff and normal-gravity
        // entries.
        r.dh.omitted.push_back(
            {kGravityAnomaly, "needs gravity observed along the line; the record holds none"});
        r.dh.omitted.push_back({kTide, "needs the azimuth of every sight; the record holds none"});
    }
    // `used` holds pointers into how.calibration->staffs, so each staff is matched as its own
    // element. A staff that no run matched is reported by name.
    if (how.calibration)
        for (const StaffCalibration& c : how.calibration->staffs)
            if (!used.count(&c)) out.unusedStaffs.push_back(c.staff);
    return out;
}

}  // namespace office
