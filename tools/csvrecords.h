// The office's control files (known heights, staff calibrations) are
// comma-separated values as RFC 4180 has them: fields separated by commas,
// records by line ends (CRLF or LF); a field in double quotes may hold
// commas, line ends and doubled quotes.
#pragma once

#include <string>
#include <vector>

namespace office {

// One record with the line of the file it starts on.
struct CsvRecord {
    int line;
    std::vector<std::string> fields;
    // A blank line or a comment (first field starting with '#').
    bool Skipped() const;
};

// The records of the text (a UTF-8 byte-order mark at its start is
// dropped); false with `error` when a quoted field is not closed.
bool CsvRecords(const std::string& text, std::vector<CsvRecord>* out, std::string* error);

// The text without blanks and tabs at either end.
std::string CsvTrim(const std::string& s);

// A field that is a finite number, blanks around it allowed, as the "C"
// locale reads it.
bool CsvNumber(const std::string& field, double* value);

// The whole file; false with `error` ("PATH: cannot be read: why").
bool ReadControlFile(const std::string& path, std::string* text, std::string* error);

}  // namespace office
