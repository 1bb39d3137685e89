// The records of the office's control files.
#include "csvrecords.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "numtext.h"

namespace office {

// A record of one field that trims to empty is a blank line, but ",," gives three empty fields and
// is kept; otherwise the trimmed first field must start with '#', which rfind from position 0
// tests.
bool CsvRecord::Skipped() const {
    if (fields.size() == 1 && CsvTrim(fields[0]).empty()) return true;
    return !fields.empty() && CsvTrim(fields[0]).rfind('#', 0) == 0;
}

bool CsvRecords(const std::string& input, std::vector<CsvRecord>* out, std::string* error) {
    // Starts the scan after a leading UTF-8 byte-order mark; shorter or different input starts at
    // byte 0.
    size_t i = input.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const std::string& text = input;
    // Counts every line end, including those inside quoted fields, so that each record's `line` is
    // the line it starts on.
    int line = 1;
    // Each pass reads one record; text that ends with a line end yields no empty record after it,
    // since the scan stops at the end.
    while (i < text.size()) {
        CsvRecord r;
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
                // Inside quotes a doubled quote stands for one quote character.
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
                // CR LF counts as one line end, and a lone CR also ends a record.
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

std::string CsvTrim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool CsvNumber(const std::string& field, double* value) {
    std::string t = CsvTrim(field);
    if (t.empty()) return false;
    char* end = nullptr;
    *value = qz_strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(*value);
}

bool ReadControlFile(const std::string& path, std::string* text, std::string* error) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read: " + (errno ? std::strerror(errno) : "cannot be opened");
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        *error = path + ": cannot be read: read error";
        return false;
    }
    *text = s.str();
    return true;
}

}  // namespace office
