// The height profile of a leveling line: every station's height along the
// distance, the marks named with their heights, axes with ticks, as SVG.
#pragma once

#include <string>
#include <vector>

#include "adjust.h"
#include "line.h"

namespace office {

struct ProfilePoint {
    double km = 0;      // along the segment
    double height = 0;  // m
    std::string mark;   // the mark's name; "" for a station
    int station = 0;    // the station's number in its run
};

// The points of a segment: its start, each station of the forward runs and
// each mark. Heights are the adjusted ones when an adjustment is given
// (absolute), else from the segment's start (0) by the sections' means;
// within a section its stations' sum is brought to that section's value in
// proportion to the distance.
std::vector<ProfilePoint> ProfileOf(const Line& line, const Segment& segment,
                                    const Adjustment* adjusted);

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool Overlaps(const Box& o) const;
};

// Places a label of the given width and height for each anchor (x, y): over
// or under it, moved sideways to stay within [left, right] and up into lanes
// above `top` when need be, so that no two labels overlap and none covers
// the space below `bottom` (the axis and its texts).
std::vector<Box> PlaceLabels(const std::vector<std::pair<double, double>>& anchors,
                             const std::vector<double>& widths, double height, double left,
                             double right, double top, double bottom);

// The width in pixels of a text at a font size: a Chinese character one
// em, others about six tenths.
double TextWidth(const std::string& utf8, double fontSize);

// One segment's profile as an <svg> element to put into a page; its height
// in pixels into *height.
std::string ProfileSvg(const Line& line, const Segment& segment, const Adjustment* adjusted,
                       const std::string& title, double* height = nullptr);

// "Segment 2: A -> B, 1.234 km" for segment k (from 0).
std::string SegmentTitle(const Line& line, size_t k);

// Every segment's profile, one under the other, as an SVG file.
std::string ProfileDocument(const Line& line, const Adjustment* adjusted);

// Text for XML and HTML: & < > " escaped.
std::string XmlText(const std::string& s);

}  // namespace office
