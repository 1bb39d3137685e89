// Pairs, repeats and segments of a leveling line.
#include "line.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace office {

// An unjudged pair (limit 0) is never within. Otherwise, for example, a discrepancy of -3.1 mm
// against a 4.0 mm limit is within.
bool SectionPair::Within() const { return Judged() && std::fabs(discrepancy) <= limit; }

namespace {

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Later observed first: by start time, then by observation number, then
// by the order of the files.
bool ObservedBefore(const Run& a, const Run& b) {
    // True when `a` started earlier; equal starts fall to the observation number and then to the
    // input order.
    if (a.started != b.started) return a.started < b.started;
    if (a.observation != b.observation) return a.observation < b.observation;
    return a.input < b.input;
}

struct Choice {
    size_t used;
    bool chosen;
};

// The run to use of `candidates` (at least one): the one the user named,
// else the one observed last.
Choice Choose(const Line& line, std::vector<size_t>& candidates,
              const std::vector<std::string>& use) {
    // Sorts the caller's vector in place, earliest observed first, so the fallback below is its
    // last element and the search meets earlier runs first.
    std::stable_sort(candidates.begin(), candidates.end(), [&line](size_t a, size_t b) {
        return ObservedBefore(line.runs[a], line.runs[b]);
    });
    for (size_t k : candidates)
        for (const std::string& u : use)
            if (line.runs[k].file == u || BaseName(line.runs[k].file) == u) return {k, true};
    return {candidates.back(), false};
}

// Follows the pairs from mark to mark. A segment passes a mark where
// exactly two paired sections meet and ends at a line's end, at a junction
// of three or more, or where it closes a loop.
void MakeSegments(Line& line) {
    std::vector<Edge> edges = EdgesOf(line);
    std::map<std::string, std::vector<size_t>> at = IncidenceOf(edges);
    std::vector<bool> used(edges.size(), false);
    auto leg = [&edges](size_t e, bool reversed) {
        const Edge& x = edges[e];
        Leg l;
        l.pair = x.pair;
        l.reversed = reversed;
        l.from = reversed ? x.to : x.from;
        l.to = reversed ? x.from : x.to;
        l.h = reversed ? -x.h : x.h;
        l.km = x.km;
        return l;
    };
    // The next unused edge at `point` when the segment may pass it.
    auto next = [&](const std::string& point) -> long {
        // A mark with one edge (a line's end) or with three or more (a junction) stops the walk.
        // At a mark with two edges the unused one is taken; when both are used, as where a loop
        // closes, the walk stops too.
        const std::vector<size_t>& here = at[point];
        if (here.size() != 2) return -1;
        for (size_t e : here)
            if (!used[e]) return (long)e;
        return -1;
    };
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        used[first] = true;
        std::vector<Leg> legs = {leg(first, false)};
        // Forward from its end, then backward from its start.
        for (long e; (e = next(legs.back().to)) >= 0;) {
            used[e] = true;
            // Reversed when the edge's `to` is the mark reached: with the legs ending at B, an
            // edge C->B becomes the leg B->C.
            legs.push_back(leg(e, edges[e].to == legs.back().to));
        }
        for (long e; (e = next(legs.front().from)) >= 0;) {
            used[e] = true;
            // Going backward, the new leg must end at the current start: with the segment starting
            // at A, an edge A->Z becomes the leg Z->A.
            legs.insert(legs.begin(), leg(e, edges[e].from == legs.front().from));
        }
        Segment s;
        s.legs = legs;
        // In a loop the forward walk returns to the first mark and finds both its edges used, so
        // the backward walk adds nothing.
        s.loop = legs.front().from == legs.back().to;
        for (const Leg& l : legs) {
            s.height += l.h;
            s.km += l.km;
        }
        line.segments.push_back(s);
    }
}

}  // namespace

// Works in this order: copies of one record are merged, runs are grouped by section and paired,
// --use names are checked, and segments are built from the pairs.
Line MakeLine(std::vector<Run> runs, const LineOptions& options) {
    Line line;
    line.runs = std::move(runs);
    line.judging = options.judging;

    // Copies of one record count once.
    std::vector<size_t> distinct;
    std::map<std::string, size_t> byIdentity;
    std::map<size_t, Repeat> copies;  // first run -> its copies
    for (size_t k = 0; k < line.runs.size(); ++k) {
        const Run& r = line.runs[k];
        auto it = byIdentity.find(r.identity);
        if (it == byIdentity.end() || r.identity.empty()) {
            byIdentity[r.identity] = k;
            distinct.push_back(k);
            continue;
        }
        // `copies` is keyed by the first run with the identity; that run goes in once, then each
        // later copy follows. For example, runs 0, 3 and 5 of one identity give {0, 3, 5}.
        Repeat& c = copies[it->second];
        if (c.runs.empty()) c.runs.push_back(it->second);
        c.runs.push_back(k);
    }
    for (auto& c : copies) {
        // Any copy will do: the one named by --use, else the first given.
        Repeat r = c.second;
        Choice choice = Choose(line, r.runs, options.use);
        // Without a --use choice, the first run given stands for the copies, not the last one
        // observed.
        r.used = choice.chosen ? choice.used : c.first;
        r.chosen = choice.chosen;
        r.copies = true;
        std::sort(r.runs.begin(), r.runs.end());
        r.forward = line.runs[r.used].forward;
        r.from = line.runs[r.used].from;
        r.to = line.runs[r.used].to;
        // The copy named by --use stands for the record.
        std::replace(distinct.begin(), distinct.end(), c.first, r.used);
        line.repeats.push_back(r);
    }

    // Sections by their marks, in the order they were first given.
    std::vector<std::pair<std::string, std::string>> keys;
    // Keyed by the marks in sorted order, so A->B and B->A share one section. `keys` keeps the
    // order of first appearance, which becomes the order of `pairs`.
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> bySection;
    for (size_t k : distinct) {
        const Run& r = line.runs[k];
        if (r.from.empty() || r.to.empty() || r.from == r.to) {
            line.problems.push_back(r.file + ": the run " +
                                    (r.from.empty() || r.to.empty()
                                         ? std::string("lacks a mark")
                                         : "starts and ends at the same mark " + r.from) +
                                    "; left out");
            continue;
        }
        auto key = std::minmax(r.from, r.to);
        if (!bySection.count(key)) keys.push_back(key);
        bySection[key].push_back(k);
    }
    for (const auto& key : keys) {
        std::vector<size_t> forward, back;
        for (size_t k : bySection[key]) (line.runs[k].forward ? forward : back).push_back(k);
        auto repeat = [&](std::vector<size_t> runs, Choice choice) {
            if (runs.size() < 2) return;
            Repeat r;
            r.runs = runs;
            r.used = choice.used;
            r.chosen = choice.chosen;
            r.forward = line.runs[choice.used].forward;
            r.from = line.runs[choice.used].from;
            r.to = line.runs[choice.used].to;
            std::stable_sort(r.runs.begin(), r.runs.end(), [&line](size_t a, size_t b) {
                return ObservedBefore(line.runs[a], line.runs[b]);
            });
            line.repeats.push_back(r);
        };
        if (forward.empty()) {
            Choice b = Choose(line, back, options.use);
            repeat(back, b);
            line.unpaired.push_back(b.used);
            continue;
        }
        Choice f = Choose(line, forward, options.use);
        repeat(forward, f);
        const Run& fr = line.runs[f.used];
        std::vector<size_t> opposite;
        // A return run must start where the chosen forward run ends. For a forward run A->B, a
        // return run B->A is kept and a return run going A->B is reported and dropped.
        for (size_t k : back) {
            if (line.runs[k].from == fr.to)
                opposite.push_back(k);
            else
                line.problems.push_back(line.runs[k].file + ": return run " + fr.from + " -> " +
                                        fr.to + " in the direction of the forward run " + fr.file +
                                        "; left out");
        }
        if (opposite.empty()) {
            line.unpaired.push_back(f.used);
            continue;
        }
        Choice b = Choose(line, opposite, options.use);
        repeat(opposite, b);
        const Run& br = line.runs[b.used];
        SectionPair p;
        p.forward = f.used;
        p.back = b.used;
        p.from = fr.from;
        p.to = fr.to;
        p.hForward = fr.dh.Corrected();
        p.hBack = br.dh.Corrected();
        p.km = (fr.Km() + br.Km()) / 2;
        // The return run measures the opposite sign, so the sum is the misclosure, here in mm:
        // +1.2345 m and -1.2331 m give 1.4 mm.
        p.discrepancy = (p.hForward + p.hBack) * 1000;
        // Negative lengths count as 0. A factor of 4 and 2.25 km give a limit of 6.0 mm; a factor
        // of 0 leaves the pair unjudged.
        p.limit = line.judging.pairFactor * std::sqrt(std::max(p.km, 0.0));
        // The forward height and the negated return height are averaged: (1.2345 + 1.2331) / 2 =
        // 1.2338 m.
        p.mean = (p.hForward - p.hBack) / 2;
        line.pairs.push_back(p);
    }
    // A --use name that matches no run's path or base name is reported, even where no section
    // needed a choice.
    for (const std::string& u : options.use) {
        bool found = false;
        for (const Run& r : line.runs) found = found || r.file == u || BaseName(r.file) == u;
        if (!found)
            line.problems.push_back("--use " + u + ": no such section record among the files");
    }
    MakeSegments(line);
    return line;
}

std::vector<Edge> EdgesOf(const Line& line) {
    std::vector<Edge> edges;
    for (size_t k = 0; k < line.pairs.size(); ++k) {
        const SectionPair& p = line.pairs[k];
        edges.push_back({p.from, p.to, p.mean, p.km, k});
    }
    return edges;
}

// Every edge is listed at both its marks, so a list's length is the mark's degree, which
// MakeSegments uses to find ends and junctions.
std::map<std::string, std::vector<size_t>> IncidenceOf(const std::vector<Edge>& edges) {
    std::map<std::string, std::vector<size_t>> at;
    for (size_t e = 0; e < edges.size(); ++e) {
        at[edges[e].from].push_back(e);
        at[edges[e].to].push_back(e);
    }
    return at;
}

std::vector<std::string> PointsOf(const Line& line) {
    std::vector<std::string> points;
    std::set<std::string> seen;
    for (const Edge& e : EdgesOf(line))
        for (const std::string& p : {e.from, e.to})
            if (seen.insert(p).second) points.push_back(p);
    return points;
}

}  // namespace office
