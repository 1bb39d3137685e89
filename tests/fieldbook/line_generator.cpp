#include "line_generator.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <random>

namespace line {

namespace {

// Readings orders of the level's "aBFFB" pattern (indices 0-4 back upper,
// lower, basic, auxiliary, distance; 5-9 the same in front): odd-numbered
// stations back-front-front-back, even ones front-back-back-front; a return
// run exchanges them.
const char kOddOrder[] = "01275683";
const char kEvenOrder[] = "56720138";
// The upper/lower mark tie has its own order.
const char kMarkOrder[] = "01275683";

const double kAddConst = 0.4;   // m, the level's stadia addition constant
const double kMargin = 15;      // mm kept from every limit of the sight height
const double kRiverSight = 70;  // m, each sight of the river crossing

// Deterministic on every host: the standard distributions are not.
class Random {
  public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    double Uniform(double a, double b) { return a + (b - a) * (engine_() / 4294967296.0); }
    // Normal, clipped at three standard deviations (Box-Muller).
    double Noise(double sigma) {
        double u = (engine_() + 1.0) / 4294967297.0, v = engine_() / 4294967296.0;
        double z = sqrt(-2 * log(u)) * cos(2 * M_PI * v);
        return sigma * std::max(-3.0, std::min(3.0, z));
    }

  private:
    std::mt19937 engine_;
};

long Round(double x) { return lround(x); }

// The lowest and highest line of sight on a staff at d m, mm above its foot,
// that keep the lower wire 300 mm up and both wires, rebuilt from the
// reading and the distance (half the interval is 5 d mm), on the 3000 mm of
// the staff, with a margin.
double LowestSight(double d) { return 300 + 5 * (d - kAddConst) + kMargin; }
double HighestSight(double d) { return 3000 - 5 * d - kMargin; }

Sight Read(Random& rng, double r, double d, long constant) {
    Sight s;
    double half = 10 * (d - kAddConst);
    s.upper = Round(2 * r + half + rng.Noise(kWireSigma));
    s.lower = Round(2 * r - half + rng.Noise(kWireSigma));
    s.basic = Round(20 * r + rng.Noise(kScaleSigma));
    s.aux = Round(20 * r + constant + rng.Noise(kScaleSigma));
    return s;
}

// An observation of two points whose true heights differ by dh m (front −
// back), with sights db and df m; the line of sight is placed at random
// where both readings fit, `shift` mm from there when given (a second set-up).
Observation Observe(Random& rng, double dh, double db, double df, long backConst, long frontConst,
                    const std::string& order, double* sightAt = 0, double frontBias = 0) {
    double d = std::max(db, df);
    double lo = LowestSight(d), hi = HighestSight(d);
    double mm = dh * 1000;
    // back reading rb, front rf = rb - mm: both within [lo, hi].
    double from = std::max(lo, lo + mm), to = std::min(hi, hi + mm);
    if (from > to) {
        fprintf(stderr, "line generator: a height difference of %.3f m does not fit a station\n",
                dh);
        abort();
    }
    double rb;
    if (sightAt && *sightAt > 0) {
        rb = std::max(from, std::min(to, *sightAt));
    } else {
        rb = rng.Uniform(from, to);
        if (sightAt) *sightAt = rb;
    }
    Observation o;
    o.back = Read(rng, rb, db, backConst);
    o.front = Read(rng, rb - mm + frontBias, df, frontConst);
    o.backConst = backConst;
    o.frontConst = frontConst;
    o.order = order;
    o.trueHeight = dh;
    return o;
}

// Sights of `count` stations: back 31-44 m, front within 0.6 m of it, the
// running difference steered back towards zero; scaled to `length` m when it
// is not 0. Pairs (back, front).
std::vector<std::pair<double, double>> Sights(Random& rng, int count, double length) {
    std::vector<std::pair<double, double>> s;
    double sum = 0, running = 0;
    for (int i = 0; i < count; ++i) {
        double b = rng.Uniform(31, 44);
        double diff = std::max(-0.6, std::min(0.6, -0.5 * running + rng.Uniform(-0.4, 0.4)));
        s.push_back({b, b - diff});
        running += diff;
        sum += 2 * b - diff;
    }
    if (length > 0)
        for (auto& p : s) {
            p.first *= length / sum;
            p.second *= length / sum;
        }
    return s;
}

// ---- key script ----

class Keys {
  public:
    void Comment(const std::string& text) { out_ += "# " + text + "\n"; }
    // Keys, and a comment after them.
    void Line(const std::string& keys, const std::string& note = "") {
        out_ += keys;
        if (!note.empty())
            out_ += std::string(keys.size() < 38 ? 38 - keys.size() : 1, ' ') + " # " + note;
        out_ += "\n";
    }
    // The conditions form: image, temperature, then seven boxes as they
    // stand.
    void Conditions(double temperature, const std::string& note = "conditions") {
        char t[16];
        snprintf(t, sizeof t, "%+.1f", temperature);
        Line(std::string("Enter \"") + t + "\" Enter Enter Enter Enter Enter Enter Enter Enter",
             note);
    }
    const std::string& Text() const { return out_; }

  private:
    std::string out_;
};

// The items of the section menu while observing, as the field book lists
// them; the digit that chooses `item`.
std::string MenuDigit(int stationCount, const std::string& item) {
    std::vector<std::string> items = {"observe"};
    if (stationCount > 2) items.push_back("interim");
    if (stationCount != 0) items.push_back("rollback");
    items.push_back("conditions");
    if (stationCount != 0) items.push_back("end");
    items.push_back("river");
    items.push_back("marks");
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return std::to_string(i + 1);
    fprintf(stderr, "line generator: no menu item %s at %d stations\n", item.c_str(), stationCount);
    abort();
}

// The keys of one observation in its order; `failed` is typed and refused
// once at the third position (the first basic reading, after its wires).
void TypeObservation(Keys& k, const Observation& o, long failed = 0) {
    std::string keys;
    for (size_t p = 0; p < o.order.size(); ++p) {
        int i = o.order[p] - '0';
        if (p == 2 && failed) keys += " " + std::to_string(failed) + " Enter Enter";
        if (p == 4) {  // four readings a line
            k.Line(keys);
            keys.clear();
        }
        if (!keys.empty()) keys += " ";
        keys += std::to_string(o.Typed(i)) + " Enter";
    }
    k.Line(keys);
}

// The temperature form before stations 1, 6, 11, ...
void Temperature(Keys& k, int stationCount) {
    if (stationCount % 5 == 0) k.Line("21.5 Enter 21.5 Enter", "staff temperature, twice");
}

// The conditions form, then two observations of the same points from two
// set-ups (a river crossing, the marks), and the closing message. A crossing
// gives the stations before it (stationCount): where the station loop would
// ask for the staff temperature, the crossing does.
void TypeTwice(Keys& k, double temperature, const Observation& a, const Observation& b,
               const std::string& done, int stationCount = -1) {
    k.Conditions(temperature);
    if (stationCount >= 0) Temperature(k, stationCount);
    k.Comment("first observation");
    TypeObservation(k, a);
    k.Comment("second observation, instrument height changed");
    TypeObservation(k, b);
    k.Line("Enter", done);
}

// The station loop is left at the next station's first reading with "-2",
// confirmed (after the temperature form when it comes first).
void LeaveStations(Keys& k, int stationCount) {
    Temperature(k, stationCount);
    k.Line("\"-2\" Enter Enter", "leave the station loop");
}

std::string Format(const char* format, double v) {
    char b[64];
    snprintf(b, sizeof b, format, v);
    return b;
}

}  // namespace

void Observation::Stored(long v[10], double* backDistance, double* frontDistance) const {
    const long t[10] = {back.upper,  back.lower,  back.basic,  back.aux - backConst,   0,
                        front.upper, front.lower, front.basic, front.aux - frontConst, 0};
    for (int i = 0; i < 10; ++i) v[i] = t[i];
    *backDistance = (back.upper - back.lower) * 0.5 / 10 + kAddConst;
    *frontDistance = (front.upper - front.lower) * 0.5 / 10 + kAddConst;
}

long Observation::Typed(int i) const {
    const Sight& s = i < 5 ? back : front;
    switch (i % 5) {
        case 0:
            return s.upper;
        case 1:
            return s.lower;
        case 2:
            return s.basic;
        case 3:
            return s.aux;
    }
    return 0;
}

double Observation::Height() const {
    long v[10];
    double b, f;
    Stored(v, &b, &f);
    return (double)(v[2] + v[3] - v[7] - v[8]) * 0.5 * kScaleUnit / 1000;
}

double Line::HeightAt(double x) const {
    if (x <= knotX.front()) return knotH.front();
    for (size_t i = 1; i < knotX.size(); ++i)
        if (x <= knotX[i])
            return knotH[i - 1] +
                   (knotH[i] - knotH[i - 1]) * (x - knotX[i - 1]) / (knotX[i] - knotX[i - 1]);
    return knotH.back();
}

Line Make(const Options& options) {
    Line line;
    line.options = options;
    Random rng(options.seed);
    const int n = std::max(20, options.stations + options.stations % 2);
    const int riverAt = n * 2 / 3;  // forward station of the river crossing

    // The forward run's sights fix the route: stations before the river,
    // the crossing, stations after it.
    auto before = Sights(rng, riverAt - 1, 0);
    auto after = Sights(rng, n - riverAt, 0);
    double lenBefore = 0, lenAfter = 0;
    for (auto& p : before) lenBefore += p.first + p.second;
    for (auto& p : after) lenAfter += p.first + p.second;
    // Without the crossing operation the river is a brook, and its station
    // an ordinary one.
    double riverBack = (options.river ? kRiverSight : 38) + rng.Uniform(-1, 1);
    double riverFront = riverBack + rng.Uniform(-0.5, 0.5);
    double length = lenBefore + riverBack + riverFront + lenAfter;

    // The profile: knots every 200 m, rises and falls of up to 1.1 m
    // between them; the river bed between its banks is not sighted.
    line.knotX.push_back(0);
    line.knotH.push_back(rng.Uniform(20, 60));
    while (line.knotX.back() < length) {
        line.knotX.push_back(line.knotX.back() + 200);
        line.knotH.push_back(line.knotH.back() + rng.Uniform(-1.1, 1.1));
    }

    for (int r = 0; r < 2; ++r) {
        Run& run = line.runs[r];
        run.forward = r == 0;
        run.file = run.forward ? "line01go" : "line01bk";
        run.startPoint = run.forward ? "bm01" : "bm02";
        run.endPoint = run.forward ? "bm02" : "bm01";
        run.backStaffNo = run.forward ? 11 : 22;
        long sectionBack = run.forward ? kStaff11Const : kStaff22Const;
        long sectionFront = run.forward ? kStaff22Const : kStaff11Const;
        int river = run.forward ? riverAt : n + 1 - riverAt;

        // Sights in the order of the run: the return run's own stations
        // before and after the crossing, fitted to the same stretches.
        std::vector<std::pair<double, double>> sights;
        if (run.forward) {
            sights = before;
            sights.push_back({riverBack, riverFront});
            sights.insert(sights.end(), after.begin(), after.end());
        } else {
            sights = Sights(rng, river - 1, lenAfter);
            sights.push_back({riverFront, riverBack});
            auto rest = Sights(rng, n - river, lenBefore);
            sights.insert(sights.end(), rest.begin(), rest.end());
        }

        double x = run.forward ? 0 : length;
        double dir = run.forward ? 1 : -1;
        for (int i = 0; i < n; ++i) {
            Station st;
            st.number = i + 1;
            st.kind = options.river && st.number == river ? RiverCrossing : Plain;
            double db = sights[i].first, df = sights[i].second;
            st.backX = x;
            st.frontX = x + dir * (db + df);
            x = st.frontX;
            if (i == n - 1) st.frontX = run.forward ? length : 0;  // on the benchmark
            double dh = line.HeightAt(st.frontX) - line.HeightAt(st.backX);
            bool odd = i % 2 == 0;  // odd-numbered station: the section's back staff behind
            long bc = odd ? sectionBack : sectionFront, fc = odd ? sectionFront : sectionBack;
            std::string order = (odd != !run.forward) ? kOddOrder : kEvenOrder;
            double sight = 0;
            st.obs = Observe(rng, dh, db, df, bc, fc, order, &sight);
            if (st.kind == RiverCrossing) {
                double second = sight + (sight < 1000 ? 40 : -40);
                st.second = Observe(rng, dh, db, df, bc, fc, order, &second);
            }
            if (run.forward && options.rollback && st.number == 8) {
                run.rollbackStation = 8;
                run.rolledBack = st.obs;
                double again = sight + 60;
                st.obs = Observe(rng, dh, db, df, bc, fc, order, &again);
                // The first observation: the front staff sank 2.5 mm between
                // the back and the front readings.
                double first = sight;
                run.rolledBack = Observe(rng, dh, db, df, bc, fc, order, &first, 2.5);
            }
            if (run.forward && options.interim && st.number == 12) {
                run.interimStation = 12;
                double again = sight - 50;
                run.interimCheck = Observe(rng, dh, db, df, bc, fc, order, &again);
            }
            if (st.kind == RiverCrossing) run.riverStation = st.number;
            run.stations.push_back(st);
            run.length += db + df;
        }
        run.trueHeight =
            line.HeightAt(run.forward ? length : 0) - line.HeightAt(run.forward ? 0 : length);
        if (run.forward && options.failedValue) {
            run.failedStation = 3;
            const Observation& o = run.stations[2].obs;
            run.failedTyped = o.Typed(o.order[2] - '0') + 200;  // 10 mm too much
        }
    }

    if (options.marks) {
        Marks& m = line.marks;
        m.done = true;
        m.point = "bm02";
        m.trueHeight = -rng.Uniform(0.85, 0.98);
        double db = rng.Uniform(6, 9), df = db + rng.Uniform(-0.3, 0.3);
        // The return run's section constants at its first station.
        double sight = 0;
        m.first =
            Observe(rng, m.trueHeight, db, df, kStaff22Const, kStaff11Const, kMarkOrder, &sight);
        double second = sight - 30;
        m.second =
            Observe(rng, m.trueHeight, db, df, kStaff22Const, kStaff11Const, kMarkOrder, &second);
    }

    // ---- the key script ----
    Keys k;
    k.Comment("A whole second-order leveling line, forward and return, made by");
    k.Comment("tests/fieldbook/line_generator.cpp (seed " + std::to_string(options.seed) + ").");
    k.Comment("Run it: scripts/run --root /tmp/line --clock \"2026-12-11 09:00:00\" --keys FILE");
    k.Comment("True heights: bm01 " + Format("%.5f m", line.HeightAt(0)) + ", bm02 " +
              Format("%.5f m", line.HeightAt(length)) + "; route " + Format("%.1f m", length) +
              ".");
    k.Line("Enter", "title screen");
    k.Line("1 1 \"line01\" Enter", "project settings, new project, name");
    k.Line("\"team3\" Enter \"wang\" Enter \"li\" Enter", "unit, observer, recorder");
    k.Line("Space 3 Enter 7 Enter Enter Enter", "instrument Ni002, number 7, 2C, constant 0.40");
    k.Line("11 Enter Space 2 Enter 22 Enter Space 3 Enter Enter",
           "staffs 11 (60650) and 22 (50650); done");
    k.Line("2", "section observation");

    double temperature = 11.0;
    for (int r = 0; r < 2; ++r) {
        const Run& run = line.runs[r];
        k.Comment(std::string(run.forward ? "Forward" : "Return") + " run " + run.startPoint +
                  " to " + run.endPoint + ", true height difference " +
                  Format("%+.5f m", run.trueHeight) + ".");
        k.Line("1", "new section");
        std::string start = run.forward ? "\"" + run.startPoint + "\" Enter" : "Enter";
        k.Line("\"" + run.file + "\" Enter " + start + " 30.3 Enter 114.2 Enter",
               "file, start point, latitude, longitude");
        k.Line(std::string(run.forward ? "Enter" : "Space 2 Enter") + " Enter \"" +
                   std::to_string(run.backStaffNo == 11 ? 1 : 2) + "\" Enter",
               std::string(run.forward ? "forward" : "return") + ", first time, back staff " +
                   std::to_string(run.backStaffNo));
        k.Line("Enter", "the day's observation windows");
        k.Conditions(temperature += 0.5, "conditions at the start");
        k.Line("Enter", "start event noted");

        int count = 0;  // stations accepted
        bool inLoop = false;
        auto enterLoop = [&] {
            if (!inLoop) k.Line(MenuDigit(count, "observe"), "observe");
            inLoop = true;
        };
        auto leaveLoop = [&] {
            if (inLoop) LeaveStations(k, count);
            inLoop = false;
        };

        if (!run.forward && line.marks.done) {
            const Marks& m = line.marks;
            k.Comment("Upper and lower mark of " + m.point + ", true difference " +
                      Format("%+.5f m", m.trueHeight) + ".");
            k.Line(MenuDigit(count, "marks") + " Enter", "upper/lower mark tie, confirmed");
            k.Line("Back Back Back Back Back Back \"" + m.point + "\" Enter", "point name");
            TypeTwice(k, temperature, m.first, m.second, "tie recorded");
        }

        for (const Station& st : run.stations) {
            if (st.number == run.rollbackStation) {
                enterLoop();
                Temperature(k, count);
                k.Comment("station " + std::to_string(st.number) +
                          ": the front staff sinks; observed, then stepped back");
                TypeObservation(k, run.rolledBack);
                ++count;
                leaveLoop();
                k.Line(MenuDigit(count, "rollback") + " Enter", "step back one station, confirmed");
                k.Conditions(temperature);
                k.Line("Enter", "stepped back");
                --count;
            }
            if (st.kind == RiverCrossing) {
                leaveLoop();
                k.Comment("station " + std::to_string(st.number) + ": short river crossing, " +
                          Format("true %+.5f m", st.obs.trueHeight));
                k.Line(MenuDigit(count, "river") + " Enter", "short river crossing, confirmed");
                TypeTwice(k, temperature, st.obs, st.second, "crossing recorded", count);
                ++count;
                continue;
            }
            enterLoop();
            Temperature(k, count);
            k.Comment("station " + std::to_string(st.number) + ", " +
                      Format("true %+.5f m", st.obs.trueHeight));
            TypeObservation(k, st.obs, st.number == run.failedStation ? run.failedTyped : 0);
            ++count;
            if (st.number == run.interimStation) {
                leaveLoop();
                k.Line(MenuDigit(count, "interim") + " Enter", "interrupt the line, confirmed");
                k.Conditions(temperature);
                k.Line("Enter", "interrupted");
                k.Line("1 Enter", "interim check, confirmed");
                k.Conditions(temperature += 1.5);
                k.Comment("station " + std::to_string(st.number) + " observed again");
                TypeObservation(k, run.interimCheck);
                k.Line("Enter", "interim check passed");
            }
        }
        leaveLoop();
        k.Line(MenuDigit(count, "end") + " Enter", "end the section, confirmed");
        k.Line("\"" + run.endPoint + "\" Enter 30.3 Enter 114.2 Enter",
               "end point, latitude, longitude");
        k.Conditions(temperature += 0.5);
        k.Line("Enter", "the section's summary");
    }
    k.Line("2 7", "back to the main menu; leave");
    line.keys = k.Text();
    return line;
}

}  // namespace line
