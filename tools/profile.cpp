// The height profile of a leveling line as SVG.
#include "profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace office {

namespace {

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about
// `parts` pieces.
double NiceStep(double range, int parts) {
    // Picks the smallest of 1, 2, 5 or 10 times p that is at least range/parts, p being the power
    // of ten at or below that quotient. Example: 0.0123 m in 5 parts gives raw 0.00246 and p
    // 0.001; 1p and 2p fall short, so the step is 0.005. The range must be above zero, since log10
    // of zero is not finite, so ProfileSvg widens flat ranges before calling.
    double raw = range / parts;
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

// Decimals that show a step.
int DecimalsOf(double step) {
    // Raises d until step·10^d lies within 1e-9 of a whole number, stopping at 6. Example: 0.005
    // gives 3, 0.2 gives 1 and 50 gives 0.
    int d = 0;
    while (d < 6 &&
           std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-9)
        ++d;
    return d;
}

}  // namespace

// Each of the four characters becomes its entity and every other byte is copied, so multi-byte
// UTF-8 passes through whole. The single quote is left as it is, so the result fits element text
// or double-quoted attributes.
std::string XmlText(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '&':
                o += "&amp;";
                break;
            case '<':
                o += "&lt;";
                break;
            case '>':
                o += "&gt;";
                break;
            case '"':
                o += "&quot;";
                break;
            default:
                o += c;
        }
    }
    return o;
}

// Counts only the lead bytes of UTF-8 sequences. A lead byte of 0xE0 or above (a three- or
// four-byte character, such as a Chinese one) counts one em; any other counts 0.62 em. Example:
// "BM1 +1.2345" is 11 ASCII characters, 6.82 em, which is 75.02 px at 11 px.
double TextWidth(const std::string& utf8, double fontSize) {
    double w = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = (unsigned char)utf8[i];
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        w += c >= 0xE0 ? 1.0 : 0.62;
    }
    return w * fontSize;
}

// The comparisons are strict, so boxes that only share an edge do not overlap.
bool Box::Overlaps(const Box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
}

// Labels are placed from left to right by anchor x, each taking its first free candidate; the
// stable sort keeps equal anchors in input order. The result is still indexed like anchors, and y
// grows downwards.
std::vector<Box> PlaceLabels(const std::vector<std::pair<double, double>>& anchors,
                             const std::vector<double>& widths, double height, double left,
                             double right, double top, double bottom) {
    const double gap = 6;
    std::vector<Box> boxes(anchors.size());
    std::vector<size_t> order(anchors.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&anchors](size_t a, size_t b) {
        return anchors[a].first < anchors[b].first;
    });
    std::vector<Box> placed;
    for (size_t k : order) {
        double w = widths[k], x0 = anchors[k].first, y0 = anchors[k].second;
        // The box is centred on the anchor, then clamped to start no further left than left and
        // end no further right than right; a label wider than that range starts at left.
        double x = std::min(std::max(x0 - w / 2, left), std::max(left, right - w));
        // The first choice is over the anchor, `gap` above it; the second is under it, `gap` below
        // it.
        std::vector<double> ys = {y0 - gap - height, y0 + gap};
        // Then lanes upwards from the top of the plot, without end.
        for (int lane = 0;; ++lane) {
            // Lane 0 has its bottom 2 px above top, and each next lane is height + 2 higher. The
            // break after lane 2n + 3 (n anchors) gives 2n + 4 lanes.
            double y = top - (lane + 1) * (height + 2);
            ys.push_back(y);
            if (lane > 2 * (int)anchors.size() + 2) break;
        }
        // Stays the default zero box at (0, 0) when no candidate is free.
        Box chosen;
        for (double y : ys) {
            Box b{x, y, w, height};
            // Rejects a candidate that reaches below bottom, such as the under-anchor place of a
            // point near the axis.
            if (b.y + b.h > bottom) continue;
            bool free = true;
            for (const Box& o : placed) free = free && !b.Overlaps(o);
            if (free) {
                chosen = b;
                break;
            }
        }
        boxes[k] = chosen;
        // Every result, chosen or default, blocks the labels placed after it.
        placed.push_back(chosen);
    }
    return boxes;
}

// Walks the legs keeping h, the height reached at the current mark, and km, the distance to it.
std::vector<ProfilePoint> ProfileOf(const Line& line, const Segment& segment,
                                    const Adjustment* adjusted) {
    std::vector<ProfilePoint> pts;
    // Gives the point's adjusted height when an adjustment is given and knows the point, else the
    // fallback.
    auto absolute = [adjusted](const std::string& name, double fallback) {
        const AdjustedPoint* p = adjusted ? adjusted->Find(name) : nullptr;
        return p ? p->height : fallback;
    };
    double km = 0;
    double h = absolute(segment.From(), 0);
    pts.push_back({0, h, segment.From(), 0});
    for (const Leg& leg : segment.legs) {
        const SectionPair& pair = line.pairs[leg.pair];
        const Run& run = line.runs[pair.forward];
        // Without an adjusted height for leg.to this is leg.h. Example: h 10.000, leg.h +1.200 and
        // an adjusted 11.195 give +1.195.
        double target = absolute(leg.to, h + leg.h) - h;  // this leg's height difference
        // The last station's cumulative distance and height are the forward run's totals L and hK;
        // an empty run gives no inner points.
        double L = run.stations.empty() ? 0 : run.stations.back().distance;
        double hK = run.stations.empty() ? 0 : run.stations.back().height;
        size_t K = run.stations.size();
        // The stations between the marks, in the leg's direction.
        for (size_t i = 0; i + 1 < K && L > 0; ++i) {
            // A reversed leg walks stations K − 2 down to 0; with K = 4 the order is 2, 1, 0.
            const RunStation& st = leg.reversed ? run.stations[K - 2 - i] : run.stations[i];
            double s = leg.reversed ? L - st.distance : st.distance;   // from the leg's start
            double above = leg.reversed ? st.height - hK : st.height;  // observed, from it
            double observed = leg.reversed ? -hK : hK;
            // Adds the share s/L of the misclosure target − observed to the observed height.
            // Example: target +1.195, observed +1.200, and a station halfway with above +0.600
            // give h + 0.600 − 0.0025.
            double y = h + above + (target - observed) * s / L;
            // The position is s/L of leg.km, so the axis follows the legs' km rather than the
            // run's own total.
            pts.push_back({km + s / L * leg.km, y, "", st.number});
        }
        km += leg.km;
        // The next leg starts from this mark's height, so each leg is anchored at its own two
        // marks.
        h += target;
        pts.push_back({km, h, leg.to, 0});
    }
    return pts;
}

std::string ProfileSvg(const Line& line, const Segment& segment, const Adjustment* adjusted,
                       const std::string& title, double* height) {
    std::vector<ProfilePoint> pts = ProfileOf(line, segment, adjusted);
    const double W = 720, plotH = 240, left = 78, right = 20, font = 11;
    // pts always holds the start point. The floor keeps xr from dividing by zero on a zero-length
    // segment.
    double maxKm = std::max(pts.back().km, 1e-6);
    double lo = pts[0].height, hi = pts[0].height;
    for (const ProfilePoint& p : pts) {
        lo = std::min(lo, p.height);
        hi = std::max(hi, p.height);
    }
    // A flat profile is widened to 1 mm so that yr and NiceStep get a positive range.
    if (hi - lo < 1e-3) {
        hi += 0.5e-3;
        lo -= 0.5e-3;
    }
    double yStep = NiceStep(hi - lo, 5), xStep = NiceStep(maxKm, 8);
    // Rounds outwards to whole steps so the outer grid lines are the plot's edges; for example, lo
    // 10.0123 with step 0.005 becomes 10.010.
    lo = std::floor(lo / yStep) * yStep;
    hi = std::ceil(hi / yStep) * yStep;
    // Marks: their labels first, to know how much room they take above.
    std::vector<std::pair<double, double>> anchors;
    std::vector<double> widths;
    std::vector<std::string> texts;
    const int decimals = 4;
    auto xr = [&](double k) { return left + k / maxKm * (W - left - right); };
    // These are plot coordinates, with y 0 at the plot's top, so labels placed above the plot get
    // a negative y.
    auto yr = [&](double v) { return plotH - (v - lo) / (hi - lo) * plotH; };  // 0 at the top
    for (const ProfilePoint& p : pts) {
        if (p.mark.empty()) continue;
        std::string t = p.mark + Format(" %+.*f", decimals, p.height);
        texts.push_back(t);
        anchors.push_back({xr(p.km), yr(p.height)});
        widths.push_back(TextWidth(t, font) + 4);
    }
    // Labels are 15 px high. top 0 and bottom plotH let them rise into lanes above the plot but
    // never reach below it.
    std::vector<Box> boxes = PlaceLabels(anchors, widths, font + 4, left, W - right, 0, plotH);
    double above = 0;
    // How far the highest label reaches over the plot; a lane-1 box at y −34 makes this 34.
    for (const Box& b : boxes) above = std::max(above, -b.y);
    const double top = 28 + above + 4;  // title, then the labels' lanes
    // Leaves 48 px below the plot for the tick values and the axis title.
    const double H = top + plotH + 48;
    if (height) *height = H;
    std::ostringstream s;
    s << Format(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"profile\" viewBox=\"0 0 %.0f "
             "%.0f\" "
             "width=\"%.0f\" height=\"%.0f\" font-family=\"sans-serif\" font-size=\"%.0f\">\n",
             W, H, W, H, font)
      << Format("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", W, H)
      << Format("<text x=\"%.1f\" y=\"18\" font-size=\"13\" font-weight=\"bold\">", left)
      << XmlText(title) << "</text>\n";
    auto X = [&](double k) { return xr(k); };
    auto Y = [&](double v) { return top + yr(v); };
    // Grid, ticks and their values.
    s << "<g stroke=\"#ddd\" stroke-width=\"1\">\n";
    // The half-step slack keeps the last line at hi despite rounding in the repeated sum.
    for (double v = lo; v <= hi + yStep / 2; v += yStep)
        s << Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", left, Y(v),
                    W - right, Y(v));
    for (double k = 0; k <= maxKm + xStep / 1000; k += xStep)
        s << Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", X(k), top, X(k),
                    top + plotH);
    s << "</g>\n<g stroke=\"black\">\n"
      << Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", left, top + plotH,
                W - right, top + plotH)
      << Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", left, top, left,
                top + plotH);
    for (double v = lo; v <= hi + yStep / 2; v += yStep)
        s << Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", left - 4, Y(v),
                    left, Y(v));
    for (double k = 0; k <= maxKm + xStep / 1000; k += xStep)
        s << Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", X(k), top + plotH,
                    X(k), top + plotH + 4);
    s << "</g>\n";
    // Uses as many decimals as the step needs; a yStep of 0.005 labels as %.3f.
    int yd = DecimalsOf(yStep), xd = DecimalsOf(xStep);
    for (double v = lo; v <= hi + yStep / 2; v += yStep)
        s << Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%.*f</text>\n", left - 6,
                    Y(v) + 4, yd, v);
    for (double k = 0; k <= maxKm + xStep / 1000; k += xStep)
        s << Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%.*f</text>\n", X(k),
                    top + plotH + 16, xd, k);
    s << Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">distance (km)</text>\n",
                left + (W - left - right) / 2, top + plotH + 36)
      << Format(
             "<text x=\"14\" y=\"%.1f\" transform=\"rotate(-90 14 %.1f)\" "
             "text-anchor=\"middle\">%s</text>\n",
             top + plotH / 2, top + plotH / 2,
             adjusted ? "adjusted height (m)" : "height from the start (m)");
    // The line through every station, the stations, the marks.
    s << "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.5\" points=\"";
    for (const ProfilePoint& p : pts) s << Format("%.1f,%.1f ", X(p.km), Y(p.height));
    s << "\"/>\n";
    // Draws circles for stations only, with the station number and height as a hover title; marks
    // get squares below.
    for (const ProfilePoint& p : pts) {
        if (!p.mark.empty()) continue;
        s << Format(
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2\" fill=\"#1f5fbf\"><title>station %d: "
            "%+.5f m</title></circle>\n",
            X(p.km), Y(p.height), p.station, p.height);
    }
    // m follows boxes and texts, which were filled skipping the same station points, so both loops
    // must keep the same filter.
    size_t m = 0;
    for (const ProfilePoint& p : pts) {
        if (p.mark.empty()) continue;
        const Box& b = boxes[m];
        double bx = b.x, by = top + b.y;
        s << Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"5\" height=\"5\" fill=\"black\"/>\n",
                    X(p.km) - 2.5, Y(p.height) - 2.5);
        // Draws a leader line only when the label lies more than 8 px above or below its point;
        // the line ends at the label's nearer edge.
        bool apart = by + b.h < Y(p.height) - 8 || by > Y(p.height) + 8;
        if (apart)
            s << Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999\"/>\n",
                        X(p.km), Y(p.height), bx + b.w / 2, by < Y(p.height) ? by + b.h : by);
        s << Format("<text class=\"mark\" x=\"%.1f\" y=\"%.1f\">", bx + 2, by + b.h - 4)
          << XmlText(texts[m]) << "</text>\n";
        ++m;
    }
    s << "</svg>\n";
    return s.str();
}

std::string SegmentTitle(const Line& line, size_t k) {
    const Segment& seg = line.segments[k];
    return Format("Segment %d: ", (int)k + 1) + seg.From() + " -> " + seg.To() +
           (seg.loop ? " (a loop)" : "") + Format(", %.3f km", seg.km);
}

// Stacks the segments: each part is shifted down by the summed heights of the parts before it.
std::string ProfileDocument(const Line& line, const Adjustment* adjusted) {
    std::ostringstream s;
    std::vector<std::string> parts;
    std::vector<double> heights;
    double height = 0;
    for (size_t k = 0; k < line.segments.size(); ++k) {
        const Segment& seg = line.segments[k];
        double h = 0;
        parts.push_back(ProfileSvg(line, seg, adjusted, SegmentTitle(line, k), &h));
        heights.push_back(h);
        height += h;
    }
    // The size is at least 1 px, so a line without segments still gives a sized document.
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << Format(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"%.0f\" "
             "viewBox=\"0 0 720 %.0f\">\n",
             std::max(height, 1.0), std::max(height, 1.0));
    double y = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        s << Format("<g transform=\"translate(0 %.0f)\">\n", y) << parts[k] << "</g>\n";
        y += heights[k];
    }
    s << "</svg>\n";
    return s.str();
}

}  // namespace office
