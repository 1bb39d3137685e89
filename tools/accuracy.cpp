// Accuracy figures of a leveling line or network.
#include "accuracy.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace office {

bool Closure::Within() const { return limit > 0 && std::fabs(w) <= limit; }

namespace {

// The independent closures: a spanning tree of the network grown from a
// datum that carries every known height (one edge to each known point),
// then one closure for every edge outside the tree. A closure through the
// datum is a line between two known benchmarks; every other one is a loop.
std::vector<Closure> ClosuresOf(const Line& line, const Known& known) {
    std::vector<Edge> edges = EdgesOf(line);
    std::map<std::string, std::vector<size_t>> at = IncidenceOf(edges);
    const std::string kDatum;  // no point has an empty name
    struct Node {
        bool reached = false;
        std::string parent;
        long edge = -1;     // the tree edge to the parent; -1 from the datum
        double height = 0;  // m from the datum (or the root of its part)
        double km = 0;      // along the tree from the root
        int depth = 0;
    };
    std::map<std::string, Node> nodes;
    std::vector<bool> inTree(edges.size(), false);
    std::deque<std::string> queue;
    nodes[kDatum].reached = true;
    for (const KnownHeight& k : known.points) {
        if (!at.count(k.name) || nodes[k.name].reached) continue;
        Node& n = nodes[k.name];
        n.reached = true;
        n.parent = kDatum;
        n.height = k.height;
        n.depth = 1;
        queue.push_back(k.name);
    }
    auto grow = [&]() {
        while (!queue.empty()) {
            std::string p = queue.front();
            queue.pop_front();
            for (size_t e : at[p]) {
                const Edge& x = edges[e];
                std::string q = x.from == p ? x.to : x.from;
                if (nodes[q].reached) continue;
                Node& n = nodes[q];
                n.reached = true;
                n.parent = p;
                n.edge = (long)e;
                n.height = nodes[p].height + (x.from == p ? x.h : -x.h);
                n.km = nodes[p].km + x.km;
                n.depth = nodes[p].depth + 1;
                inTree[e] = true;
                queue.push_back(q);
            }
        }
    };
    grow();
    for (const std::string& p : PointsOf(line)) {
        if (nodes[p].reached) continue;
        nodes[p].reached = true;
        nodes[p].depth = 1;
        nodes[p].parent = "\x01";  // a root of its own: no closure passes above it
        queue.push_back(p);
        grow();
    }
    std::vector<Closure> closures;
    for (size_t e = 0; e < edges.size(); ++e) {
        if (inTree[e]) continue;
        const Edge& x = edges[e];
        // Up from both ends to where their tree paths meet.
        std::vector<std::string> up = {x.from}, down = {x.to};
        std::string a = x.from, b = x.to;
        while (a != b) {
            if (nodes[a].depth >= nodes[b].depth) {
                a = nodes[a].parent;
                up.push_back(a);
            } else {
                b = nodes[b].parent;
                down.push_back(b);
            }
        }
        down.pop_back();  // the meeting point is the last of `up`
        Closure c;
        c.w = (nodes[x.from].height + x.h - nodes[x.to].height) * 1000;
        c.km = nodes[x.from].km + nodes[x.to].km - 2 * nodes[a].km + x.km;
        c.loop = a != kDatum;
        // Along the closure: from the meeting point down to `from`, the edge,
        // then up from `to`.
        std::reverse(up.begin(), up.end());
        c.points = up;
        c.points.insert(c.points.end(), down.begin(), down.end());
        if (c.loop)
            c.points.push_back(a);
        else
            c.points.erase(c.points.begin());  // the datum
        closures.push_back(c);
    }
    return closures;
}

}  // namespace

Accuracy AccuracyOf(const Line& line, const Known& known) {
    Accuracy a;
    const OrderLimits* limits = LimitsOf(line.judging.order);
    for (const SectionPair& p : line.pairs) {
        if (p.km <= 0) continue;
        a.sumDelta += p.discrepancy * p.discrepancy / p.km;
        ++a.n;
    }
    if (a.n > 0) a.mDelta = std::sqrt(a.sumDelta / (4.0 * a.n));
    if (limits) a.mDeltaLimit = limits->mDelta;
    a.closures = ClosuresOf(line, known);
    int counted = 0;
    for (Closure& c : a.closures) {
        if (limits) c.limit = limits->closure * std::sqrt(std::max(c.km, 0.0));
        if (c.km <= 0) continue;
        a.sumW += c.w * c.w / c.km;
        ++counted;
    }
    if (counted > 0) a.mW = std::sqrt(a.sumW / counted);
    if (limits) a.mWLimit = limits->mW;
    return a;
}

}  // namespace office
