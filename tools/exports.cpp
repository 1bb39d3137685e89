// Tables, CSV, JSON and GeoJSON of the field book's files.
#include "exports.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "corrections.h"
#include "numtext.h"

namespace office {

namespace {

// Rounded to `decimals`, so that a value shows as the record has it
// (0.05 mm times 10351 is 517.55, not 517.5500000000001).
double Round(double v, int decimals) {
    // Scales, rounds to the nearest integer and scales back: 517.5500000000001 with 4 decimals
    // becomes 5175500 / 10000 = 517.55.
    double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

// Empty text gives a null cell, text that does not begin with a number stays text, and otherwise
// the number read from its start is kept, any text after it being dropped.
Cell NumberOrNull(const std::string& text) {
    if (text.empty()) return Cell();
    char* end = nullptr;
    double v = qz_strtod(text.c_str(), &end);
    if (end == text.c_str()) return Cell(text);
    return Cell(v);
}

// A six-character HHMMSS time becomes HH:MM:SS ("093015" gives "09:30:15"); any other length is
// returned as given.
std::string Hms(const std::string& t) {
    return t.size() == 6 ? t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2) : t;
}

// Only a twelve-character time is split into date and minute; any other length is returned as
// given.
std::string Minute(const std::string& t) {  // YYYYMMDDHHMM
    return t.size() == 12 ? t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " +
                                t.substr(8, 2) + ":" + t.substr(10, 2)
                          : t;
}

// The unit of an event's parameters.
const char* ParameterUnit(const std::string& mark) {
    // Height events take metres, "IC" takes arc seconds, and every other mark has no unit.
    static const char* const kHeights[] = {"ST", "RST", "LST", "C1", "C2", "TR", "UD"};
    for (const char* m : kHeights)
        if (mark == m) return "m";
    if (mark == "IC") return "arcsec";
    return "";
}

// Ten fixed columns, seven per side for back and front, and six for the differences: thirty in
// all, in the order the row below fills them.
Table Stations(const std::vector<Section>& sections) {
    Table t;
    t.name = "stations";
    t.columns = {
        "file",       "section_mark", "from_point",          "to_point",       "station", "line",
        "point_name", "time",         "staff_temperature_C", "reading_unit_mm"};
    for (const char* side : {"back", "front"})
        for (const char* c : {"upper_wire_mm", "lower_wire_mm", "distance_m", "basic_mm",
                              "aux_typed_mm", "aux_reduced_mm", "staff_constant_mm"})
            t.columns.push_back(std::string(side) + "_" + c);
    for (const char* c :
         {"distance_difference_m", "distance_difference_sum_m", "height_difference_basic_m",
          "height_difference_aux_m", "height_difference_m", "height_difference_sum_m"})
        t.columns.push_back(c);
    for (const Section& s : sections) {
        // Running sums per line (index 0 for the single or left line, 1 for the right), restarted
        // for each section and taken over accepted, decoded stations only.
        double dsum[2] = {0, 0}, hsum[2] = {0, 0};
        for (const Station* x : s.Accepted()) {
            if (!x->decoded) continue;
            for (int k = 0; k < x->lines; ++k) {
                const StationReadings& r = x->r[k];
                double unit = s.readingScale;
                // Staff constants apply only to manual entry, where the record keeps the auxiliary
                // reading less the constant.
                long bc = s.manual ? s.BackConst(x->number) : 0;
                long fc = s.manual ? s.FrontConst(x->number) : 0;
                dsum[k] += r.backDistance - r.frontDistance;
                hsum[k] += x->height[k];
                std::vector<Cell> row = {s.path,
                                         s.Mark(),
                                         s.StartPoint(),
                                         s.EndPoint(),
                                         x->number,
                                         x->lines == 1 ? ""
                                         : k == 0      ? "left"
                                                       : "right",
                                         x->Extra(kStationPoint),
                                         Hms(x->time),
                                         NumberOrNull(x->temperature),
                                         unit};
                // Appends the seven cells of one side in the column order above; wire readings are
                // scaled by the section's division, the typed auxiliary reading is the stored one
                // plus the constant, both in reading units times `unit`.
                auto staff = [&](long upper, long lower, double distance, long basic, long aux,
                                 long constant) {
                    row.push_back(Round(upper * s.division, 4));
                    row.push_back(Round(lower * s.division, 4));
                    row.push_back(Round(distance, 2));
                    row.push_back(Round(basic * unit, 4));
                    row.push_back(Round((double)(aux + constant) * unit, 4));
                    row.push_back(Round(aux * unit, 4));
                    row.push_back(Round(constant * unit, 4));
                };
                staff(r.backUpper, r.backLower, r.backDistance, r.backBasic, r.backAux, bc);
                staff(r.frontUpper, r.frontLower, r.frontDistance, r.frontBasic, r.frontAux, fc);
                row.push_back(Round(r.backDistance - r.frontDistance, 2));
                row.push_back(Round(dsum[k], 2));
                // Reading units times the unit give mm and /1000 gives m: back 15000 less front
                // 12000 with unit 0.1 is 300 mm, written as 0.3 m.
                row.push_back(Round((double)(r.backBasic - r.frontBasic) * unit / 1000, 7));
                row.push_back(Round((double)(r.backAux - r.frontAux) * unit / 1000, 7));
                row.push_back(Round(x->height[k], 7));
                row.push_back(Round(hsum[k], 7));
                t.rows.push_back(row);
            }
        }
    }
    return t;
}

Table Events(const std::vector<Section>& sections) {
    Table t;
    t.name = "events";
    // The conditions of the event element and their columns.
    static const struct {
        int attr;
        const char* column;
    } kConditions[] = {{kEventImage, "image"},
                       {kEventTemperature, "temperature_C"},
                       {kEventWeather, "weather"},
                       {kEventCloud, "cloud"},
                       {kEventSun, "sun_direction"},
                       {kEventWindSpeed, "wind_speed"},
                       {kEventWindDirection, "wind_direction"},
                       {kEventRoad, "road"},
                       {kEventSoil, "soil"}};
    t.columns = {"file",          "section_mark", "event",      "time",
                 "after_station", "parameter1",   "parameter2", "parameter_unit"};
    for (const auto& c : kConditions) t.columns.push_back(std::string("condition_") + c.column);
    t.columns.push_back("content");
    for (const Section& s : sections) {
        for (const Event& e : s.events) {
            // The parameter unit is filled only when the event has a parameter.
            std::vector<Cell> row = {s.path,
                                     s.Mark(),
                                     e.mark,
                                     Minute(e.time),
                                     e.station,
                                     NumberOrNull(e.p1),
                                     NumberOrNull(e.p2),
                                     e.p1.empty() && e.p2.empty() ? "" : ParameterUnit(e.mark)};
            for (const auto& c : kConditions) {
                // A condition the event does not record is written as null, not as an empty text.
                std::string v = Get(e.conditions, kEventElement, c.attr);
                row.push_back(v.empty() ? Cell() : Cell(v));
            }
            row.push_back(e.content);
            t.rows.push_back(row);
        }
    }
    return t;
}

Table Marks(const std::vector<MarkFile>& marks) {
    Table t;
    t.name = "marks";
    t.columns = {"file",
                 "point",
                 "time",
                 "stations",
                 "temperature_C",
                 "weather_code",
                 "cloud_code",
                 "image_code",
                 "sun_code",
                 "wind_direction_code",
                 "wind_speed_code",
                 "road_code",
                 "soil_code",
                 "observation1",
                 "observation2",
                 "height_difference_m"};
    for (const MarkFile& m : marks) {
        const MarkConditions& c = m.decoded;
        std::string h = m.height;
        // The height is stored with a trailing 'm'; dropping it lets NumberOrNull read it as a
        // number.
        if (!h.empty() && h.back() == 'm') h.pop_back();
        // Time and station count are null when the conditions could not be decoded.
        t.rows.push_back({m.path, m.point, c.read ? Cell(c.time) : Cell(),
                          c.read ? Cell(c.stations) : Cell(), NumberOrNull(c.temperature),
                          c.weather, c.cloud, c.image, c.sun, c.windDirection, c.windSpeed, c.road,
                          c.soil, m.observations[0], m.observations[1], NumberOrNull(h)});
    }
    return t;
}

Table Angles(const std::vector<IAngleFile>& angles) {
    Table t;
    t.name = "iangles";
    t.columns = {"file",
                 "time",
                 "near_distance_m",
                 "far_distance_m",
                 "readings",
                 "height_difference1_mm",
                 "height_difference2_mm",
                 "i_angle_arcsec"};
    for (const IAngleFile& a : angles) {
        std::string readings;
        // The readings are joined by single spaces into one cell.
        for (const std::string& r : a.readings) readings += (readings.empty() ? "" : " ") + r;
        t.rows.push_back({a.path, a.time, NumberOrNull(a.nearDist), NumberOrNull(a.farDist),
                          readings, NumberOrNull(a.h1), NumberOrNull(a.h2), NumberOrNull(a.angle)});
    }
    return t;
}

// Numbers are written as the JSON library writes them, so that the CSV shows the same digits as
// the JSON export.
std::string Text(const Cell& c) {
    if (c.kind == Cell::Text) return c.text;
    if (c.kind == Cell::Null) return "";
    if (c.kind == Cell::Integer) return std::to_string(c.integer);
    return nlohmann::json(c.number).dump();
}

}  // namespace

std::vector<Table> TablesOf(const std::vector<Section>& sections,
                            const std::vector<MarkFile>& marks,
                            const std::vector<IAngleFile>& angles) {
    // The tables in this order: stations, events, marks, iangles.
    return {Stations(sections), Events(sections), Marks(marks), Angles(angles)};
}

Table CorrectionsTable(const std::vector<Run>& runs) {
    // kNames and kColumns run in parallel: a correction's name is looked up and written under the
    // column at the same index.
    static const char* const kNames[3] = {kStaffLength, kStaffTemperature, kNormalGravity};
    static const char* const kColumns[3] = {"staff_length", "staff_temperature", "normal_gravity"};
    Table t;
    t.name = "corrections";
    // Seven fixed columns, three corrections in mm, sum and corrected value, the three
    // corrections' details, and what was not applied: sixteen in all.
    t.columns = {"file",     "section_mark", "from_point", "to_point",
                 "stations", "length_km",    "observed_m"};
    for (const char* c : kColumns) t.columns.push_back(std::string(c) + "_mm");
    t.columns.insert(t.columns.end(), {"sum_mm", "corrected_m"});
    for (const char* c : kColumns) t.columns.push_back(std::string(c) + "_from");
    t.columns.push_back("not_applied");
    for (const Run& r : runs) {
        std::vector<Cell> row = {r.file,
                                 r.mark,
                                 r.from,
                                 r.to,
                                 (int)r.stations.size(),
                                 Round(r.Km(), 3),
                                 Round(r.dh.observed, 9)};
        for (const char* name : kNames) {
            const HeightDifference::Correction* c = r.dh.Find(name);
            // Values are stored in metres; times 1000 gives mm, and a correction not applied
            // leaves both its mm cell and its detail cell null.
            row.push_back(c ? Cell(Round(c->value * 1000, 6)) : Cell());
        }
        row.push_back(Round(r.dh.Sum() * 1000, 6));
        row.push_back(Round(r.dh.Corrected(), 9));
        for (const char* name : kNames) {
            const HeightDifference::Correction* c = r.dh.Find(name);
            row.push_back(c ? Cell(c->detail) : Cell());
        }
        std::string omitted;
        // Omissions are joined as "name: why; name: why".
        for (const HeightDifference::Omission& m : r.dh.omitted)
            omitted += (omitted.empty() ? "" : "; ") + m.name + ": " + m.why;
        row.push_back(omitted);
        t.rows.push_back(row);
    }
    return t;
}

std::string CsvOf(const Table& table) {
    // Quotes a field only when it holds a comma, a quote, CR or LF, doubling each quote inside:
    // a"b becomes "a""b".
    auto field = [](const std::string& v) {
        if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
        std::string o = "\"";
        for (char c : v) o += c == '"' ? std::string("\"\"") : std::string(1, c);
        return o + "\"";
    };
    std::string out;
    for (size_t c = 0; c < table.columns.size(); ++c)
        out += (c ? "," : "") + field(table.columns[c]);
    // The header and every row end with CRLF.
    out += "\r\n";
    for (const auto& row : table.rows) {
        for (size_t c = 0; c < row.size(); ++c) out += (c ? "," : "") + field(Text(row[c]));
        out += "\r\n";
    }
    return out;
}

std::string JsonOf(const std::vector<Table>& tables) {
    // Ordered JSON keeps the tables and each row's keys in the order they were added, which is the
    // column order.
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const Table& t : tables) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const auto& row : t.rows) {
            nlohmann::ordered_json o = nlohmann::ordered_json::object();
            for (size_t c = 0; c < row.size(); ++c) {
                const Cell& v = row[c];
                // Each cell is keyed by the column at its index, so a row must not be longer than
                // the table's columns.
                if (v.kind == Cell::Integer)
                    o[t.columns[c]] = v.integer;
                else if (v.kind == Cell::Number)
                    o[t.columns[c]] = v.number;
                else if (v.kind == Cell::Text)
                    o[t.columns[c]] = v.text;
                else
                    o[t.columns[c]] = nullptr;
            }
            rows.push_back(o);
        }
        doc[t.name] = rows;
    }
    // Texts that are not valid UTF-8 are written with a replacement character.
    return doc.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string GeoJsonOf(const std::vector<Section>& sections) {
    nlohmann::ordered_json features = nlohmann::ordered_json::array();
    // Remembers each point already added, so that the first section naming a point gives its
    // position and later ones are ignored.
    std::map<std::string, bool> seen;
    auto add = [&](const std::string& name, const std::string& lon, const std::string& lat,
                   const std::string& file) {
        // A point needs a name and both coordinates; a section missing any of them adds nothing.
        if (name.empty() || lon.empty() || lat.empty() || seen[name]) return;
        seen[name] = true;
        double x = DmsDegrees(qz_atof(lon.c_str())), y = DmsDegrees(qz_atof(lat.c_str()));
        nlohmann::ordered_json f;
        f["type"] = "Feature";
        // GeoJSON puts longitude before latitude; the degrees-minutes-seconds values are turned
        // into decimal degrees and rounded to 8 decimals.
        f["geometry"] = {{"type", "Point"}, {"coordinates", {Round(x, 8), Round(y, 8)}}};
        f["properties"] = {
            {"name", name}, {"longitude_dms", lon}, {"latitude_dms", lat}, {"file", file}};
        features.push_back(f);
    };
    for (const Section& s : sections) {
        add(s.StartPoint(), s.StartLongitude(), s.StartLatitude(), s.path);
        // The end point and its position count only for a section that was ended with a summary.
        if (s.hasSummary) add(s.EndPoint(), s.EndLongitude(), s.EndLatitude(), s.path);
    }
    nlohmann::ordered_json doc = {{"type", "FeatureCollection"}, {"features", features}};
    return doc.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace office
