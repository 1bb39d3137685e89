// The office's control file of known heights.
#include "known.h"

#include "csvrecords.h"

namespace office {

// A linear search by exact name that returns the first match. Because ParseKnown refuses a second
// height for a name, the point found is the one added first, and its line is the one that errors
// cite.
const KnownHeight* Known::Find(const std::string& name) const {
    for (const KnownHeight& k : points)
        if (k.name == name) return &k;
    return nullptr;
}

// Points are appended to those already in `known`, so those points take part in the duplicate
// check and in the final emptiness test.
bool ParseKnown(const std::string& input, Known* known, std::string* error) {
    std::vector<CsvRecord> records;
    if (!CsvRecords(input, &records, error)) return false;
    // Only the first record not skipped may be a header. For example, 'name,height' then 'P1,12.5'
    // reads one point, but a non-number height on any later record is an error.
    bool first = true;
    for (const CsvRecord& r : records) {
        if (r.Skipped()) continue;
        std::string where = "line " + std::to_string(r.line) + ": ";
        double h = 0;
        if (r.fields.size() < 2) {
            *error = where + "a name and a height expected";
            return false;
        }
        if (!CsvNumber(r.fields[1], &h)) {
            if (first) {  // a header
                first = false;
                continue;
            }
            *error = where + "the height '" + CsvTrim(r.fields[1]) + "' is not a number";
            return false;
        }
        first = false;
        std::string name = CsvTrim(r.fields[0]);
        if (name.empty()) {
            *error = where + "a name is missing";
            return false;
        }
        if (const KnownHeight* k = known->Find(name)) {
            // Heights are compared exactly as parsed doubles, so '12.50' and '12.5' count as one
            // height and the later record is dropped.
            if (k->height != h) {
                *error = where + name + " was given on line " + std::to_string(k->line) +
                         " with another height";
                return false;
            }
            continue;
        }
        known->points.push_back({name, h, r.line});
    }
    if (known->points.empty()) {
        *error = "no known height in it";
        return false;
    }
    return true;
}

bool ReadKnown(const std::string& path, Known* known, std::string* error) {
    std::string text;
    if (!ReadControlFile(path, &text, error)) return false;
    if (!ParseKnown(text, known, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace office
