// The office's control file: the known heights of benchmarks, one a line,
// as comma-separated values (RFC 4180): name,height in metres. A first line
// whose height is not a number is a header; blank lines and lines starting
// with '#' are skipped; a UTF-8 byte-order mark is allowed.
#pragma once

#include <string>
#include <vector>

namespace office {

struct KnownHeight {
    std::string name;
    double height = 0;  // m
    int line = 0;       // in the file
};

struct Known {
    std::vector<KnownHeight> points;
    const KnownHeight* Find(const std::string& name) const;
};

// false with `error` (the line and what is wrong) when the text is not a
// control file: a record without two fields, a height that is not a
// number, a name given twice with different heights, no point at all.
bool ParseKnown(const std::string& text, Known* known, std::string* error);
bool ReadKnown(const std::string& path, Known* known, std::string* error);

}  // namespace office
