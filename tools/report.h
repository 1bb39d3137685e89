// The record-book report: one self-contained HTML page that a browser shows
// and prints on A4, laid out as a leveling record book. Per section every
// accepted station with its back and front wires, distances, basic and
// auxiliary readings, their differences, the height differences and the
// running sums; the section's events, summary and verification; then the
// corrections of every run's height difference, the line's pairs and
// segment totals (on the corrected values), the accuracy figures, the
// adjustment when there is one, and the height profile of every segment.
#pragma once

#include <string>
#include <vector>

#include "accuracy.h"
#include "adjust.h"
#include "line.h"
#include "office.h"

namespace office {

struct ReportInput {
    std::vector<Section> sections;
    std::vector<MarkFile> marks;
    // The runs with their corrections, shown raw, each correction and
    // corrected side by side; `raw` when they were not corrected.
    const std::vector<Run>* runs = nullptr;
    bool raw = false;
    const Line* line = nullptr;
    const Accuracy* accuracy = nullptr;
    const Adjustment* adjustment = nullptr;  // null: not asked for
};

std::string ReportHtml(const ReportInput& input);

}  // namespace office
