// The office's control file of known heights.
#include "known.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "numtext.h"

namespace office {

namespace {

// The records of RFC 4180 text: fields separated by commas, records by
// line ends (CRLF or LF); a field in double quotes may hold commas, line
// ends and doubled quotes. Each record with the line it starts on.
struct Record {
    int line;
    std::vector<std::string> fields;
};

bool Records(const std::string& text, std::vector<Record>* out, std::string* error) {
    size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        Record r;
        r.line = line;
        std::string field;
        bool quoted = false, done = false;
        while (!done) {
            if (i >= text.size()) {
                if (quoted) {
                    *error = "line " + std::to_string(r.line) + ": a quoted field is not closed";
                    return false;
                }
                r.fields.push_back(field);
                break;
            }
            char c = text[i++];
            if (quoted) {
                if (c == '"' && i < text.size() && text[i] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    if (c == '\n') ++line;
                    field += c;
                }
            } else if (c == '"' && field.find_first_not_of(' ') == std::string::npos) {
                quoted = true;
                field.clear();
            } else if (c == ',') {
                r.fields.push_back(field);
                field.clear();
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
                ++line;
                r.fields.push_back(field);
                done = true;
            } else {
                field += c;
            }
        }
        out->push_back(r);
    }
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool Height(const std::string& text, double* value) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    *value = qz_strtod(t.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*value);
}

}  // namespace

const KnownHeight* Known::Find(const std::string& name) const {
    for (const KnownHeight& k : points)
        if (k.name == name) return &k;
    return nullptr;
}

bool ParseKnown(const std::string& input, Known* known, std::string* error) {
    std::string text = input;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<Record> records;
    if (!Records(text, &records, error)) return false;
    bool first = true;
    for (const Record& r : records) {
        bool blank = r.fields.size() == 1 && Trim(r.fields[0]).empty();
        if (blank || (!r.fields.empty() && Trim(r.fields[0]).rfind('#', 0) == 0)) continue;
        std::string where = "line " + std::to_string(r.line) + ": ";
        double h = 0;
        if (r.fields.size() < 2) {
            *error = where + "a name and a height expected";
            return false;
        }
        if (!Height(r.fields[1], &h)) {
            if (first) {  // a header
                first = false;
                continue;
            }
            *error = where + "the height '" + Trim(r.fields[1]) + "' is not a number";
            return false;
        }
        first = false;
        std::string name = Trim(r.fields[0]);
        if (name.empty()) {
            *error = where + "a name is missing";
            return false;
        }
        if (const KnownHeight* k = known->Find(name)) {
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
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read: " + (errno ? std::strerror(errno) : "cannot be opened");
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    if (!ParseKnown(s.str(), known, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace office
