// What the files hold as tables for spreadsheets and programs: the
// accepted stations, the events, the mark results and the i-angle results,
// every column named with its unit; written as CSV (RFC 4180, one table per
// file) or as one JSON document; and the marks that carry a position as
// GeoJSON.
#pragma once

#include <string>
#include <vector>

#include "office.h"
#include "runs.h"

namespace office {

// A cell: a number, a text or nothing.
struct Cell {
    enum Kind { Null, Integer, Number, Text } kind = Null;
    double number = 0;
    long integer = 0;
    std::string text;
    Cell() = default;
    Cell(int v) : kind(Integer), integer(v) {}
    Cell(long v) : kind(Integer), integer(v) {}
    Cell(double v) : kind(Number), number(v) {}
    Cell(const std::string& t) : kind(Text), text(t) {}
    Cell(const char* t) : kind(Text), text(t) {}
};

struct Table {
    std::string name;  // stations, events, marks, iangles
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

std::vector<Table> TablesOf(const std::vector<Section>& sections,
                            const std::vector<MarkFile>& marks,
                            const std::vector<IAngleFile>& angles);

// The "corrections" table: per run its observed height difference, each
// correction (empty when not applied) with what it was computed from, their
// sum, the corrected value, and what was not applied and why.
Table CorrectionsTable(const std::vector<Run>& runs);

// RFC 4180: a header record, CRLF line ends, fields quoted when they hold a
// comma, a double quote or a line end.
std::string CsvOf(const Table& table);

// {"stations": [{column: value, ...}, ...], "events": [...], ...}
std::string JsonOf(const std::vector<Table>& tables);

// A FeatureCollection with a point for every mark whose position a section
// recorded (first position given wins), in decimal degrees (DmsDegrees).
std::string GeoJsonOf(const std::vector<Section>& sections);

}  // namespace office
