// Least-squares adjustment of a leveling network with Eigen.
#include "adjust.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <unsupported/Eigen/SpecialFunctions>

namespace office {

// A linear search; the pointer is into `points` and stays valid only while that vector is
// unchanged.
const AdjustedPoint* Adjustment::Find(const std::string& name) const {
    for (const AdjustedPoint& p : points)
        if (p.name == name) return &p;
    return nullptr;
}

// The CDF is the regularized lower incomplete gamma P(dof/2, x/2). The quantile is found by
// bisection: the upper bound doubles until the CDF reaches p, then at most 200 halvings run until
// the bracket is narrower than 1e-12 of its top.
double ChiSquareQuantile(double p, int dof) {
    if (dof <= 0) return 0;
    auto cdf = [dof](double x) { return Eigen::numext::igamma(dof / 2.0, x / 2.0); };
    double lo = 0, hi = dof + 10.0;
    while (cdf(hi) < p) hi *= 2;
    for (int k = 0; k < 200 && hi - lo > 1e-12 * hi; ++k) {
        double mid = (lo + hi) / 2;
        (cdf(mid) < p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

Adjustment Adjust(const Line& line, const Known& known, double aPriori) {
    Adjustment a;
    a.aPriori = aPriori;
    std::vector<Edge> edges = EdgesOf(line);
    std::vector<std::string> names = PointsOf(line);
    // Known points outside the network are reported but do not stop the adjustment.
    for (const KnownHeight& k : known.points)
        if (std::find(names.begin(), names.end(), k.name) == names.end())
            a.unusedKnown.push_back(k.name);
    if (edges.empty()) {
        a.refusal = "no paired section: nothing to adjust";
        return a;
    }
    // Written as !(km > 0) so that NaN is refused as well as zero and negative lengths, since each
    // weight is 1/km.
    for (const Edge& e : edges)
        if (!(e.km > 0)) {
            a.refusal = "the section " + e.from + " -> " + e.to + " has no length to weight it by";
            return a;
        }
    // Every part of the network must reach a known height.
    std::map<std::string, std::vector<size_t>> at = IncidenceOf(edges);
    // A breadth-first search from every known point; any point it misses would leave the normal
    // equations singular.
    std::map<std::string, bool> reached;
    std::deque<std::string> queue;
    for (const std::string& n : names)
        if (known.Find(n)) {
            reached[n] = true;
            queue.push_back(n);
        }
    while (!queue.empty()) {
        std::string p = queue.front();
        queue.pop_front();
        for (size_t e : at[p]) {
            std::string q = edges[e].from == p ? edges[e].to : edges[e].from;
            if (!reached[q]) {
                reached[q] = true;
                queue.push_back(q);
            }
        }
    }
    for (const std::string& n : names)
        if (!reached[n]) a.floating.push_back(n);
    if (!a.floating.empty()) {
        a.refusal = "no known height reaches part of the network";
        return a;
    }

    // Unknowns: the heights of the points not known.
    std::map<std::string, int> unknown;
    for (const std::string& n : names)
        if (!known.Find(n)) unknown.emplace(n, (int)unknown.size());
    const int n = (int)edges.size(), u = (int)unknown.size();
    // H_to - H_from = h + v: the rows of A, the observed h less the known
    // heights in l (mm), the weights 1/km.
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(n, u);
    Eigen::VectorXd l(n), p(n);
    for (int i = 0; i < n; ++i) {
        const Edge& e = edges[i];
        double h = e.h;
        if (const KnownHeight* k = known.Find(e.from))
            h += k->height;
        else
            A(i, unknown[e.from]) = -1;
        if (const KnownHeight* k = known.Find(e.to))
            h -= k->height;
        else
            A(i, unknown[e.to]) = 1;
        // Example: A known at 100.000 m, B unknown, h = 1.234 gives l = 101234 mm with A(i, B) =
        // 1. With both ends known the row is all zero and -l, the misclosure, goes straight into
        // v.
        l(i) = h * 1000;
        p(i) = 1 / e.km;
    }
    Eigen::VectorXd x = Eigen::VectorXd::Zero(u);
    Eigen::MatrixXd Q = Eigen::MatrixXd::Zero(u, u);
    if (u > 0) {
        Eigen::MatrixXd N = A.transpose() * p.asDiagonal() * A;
        Eigen::LDLT<Eigen::MatrixXd> ldlt(N);
        if (ldlt.info() != Eigen::Success) {
            a.refusal = "the normal equations cannot be solved";
            return a;
        }
        x = ldlt.solve(A.transpose() * p.asDiagonal() * l);
        // Q is the cofactor matrix N⁻¹; point errors are sigma0·sqrt(Q(j,j)), and x is in mm,
        // hence the later /1000.
        Q = ldlt.solve(Eigen::MatrixXd::Identity(u, u));
    }
    Eigen::VectorXd v = A * x - l;  // mm
    a.vtpv = v.dot(p.asDiagonal() * v);
    a.redundancy = n - u;
    // With redundancy 0, sigma0 stays -1, and so does every point's sigma.
    if (a.redundancy > 0) a.sigma0 = std::sqrt(a.vtpv / a.redundancy);
    for (const std::string& name : names) {
        AdjustedPoint pt;
        pt.name = name;
        if (const KnownHeight* k = known.Find(name)) {
            pt.known = true;
            pt.height = k->height;
        } else {
            int j = unknown[name];
            pt.height = x(j) / 1000;
            if (a.sigma0 >= 0) pt.sigma = a.sigma0 * std::sqrt(Q(j, j));
        }
        a.points.push_back(pt);
    }
    for (int i = 0; i < n; ++i)
        a.observations.push_back(
            {edges[i].pair, edges[i].from, edges[i].to, edges[i].h, edges[i].km, v(i)});
    // The global test runs only with a positive a-priori error and some redundancy.
    if (aPriori > 0 && a.redundancy > 0) {
        a.tested = true;
        a.chi2 = a.vtpv / (aPriori * aPriori);
        a.chi2Bound = ChiSquareQuantile(0.95, a.redundancy);
        a.passed = a.chi2 <= a.chi2Bound;
    }
    a.done = true;
    return a;
}

}  // namespace office
