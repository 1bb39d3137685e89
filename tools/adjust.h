// A least-squares adjustment of a leveling network: the mean of each
// paired section's forward and return height difference is an observation
// of the height difference of its marks, weighted by 1/length (km); the
// known heights are fixed. It gives the adjusted heights with their
// standard errors, the residuals, the a-posteriori error per kilometre
// (the unit weight is a section 1 km long), the redundancy, and a global
// test of the model against an a-priori error per kilometre.
#pragma once

#include <string>
#include <vector>

#include "known.h"
#include "line.h"

namespace office {

struct AdjustedPoint {
    std::string name;
    bool known = false;
    double height = 0;  // m
    double sigma = -1;  // mm; -1 when there is no redundancy (or the point is known)
};

struct AdjustedObservation {
    size_t pair = 0;
    std::string from, to;
    double h = 0;  // m, observed (the mean of the pair)
    double km = 0;
    double residual = 0;  // mm: h + residual is the adjusted height difference
};

struct Adjustment {
    bool done = false;
    std::string refusal;                   // why not, when not done
    std::vector<std::string> floating;     // points no known height reaches
    std::vector<std::string> unusedKnown;  // known points not in the network
    std::vector<AdjustedPoint> points;     // in the order they first occur
    std::vector<AdjustedObservation> observations;
    int redundancy = 0;
    double vtpv = 0;     // mm²/km
    double sigma0 = -1;  // mm per sqrt(km); -1 without redundancy
    // The global test: vtpv / aPriori² against the 95 % point of the
    // chi-square distribution with `redundancy` degrees of freedom.
    double aPriori = 0;  // mm per sqrt(km); 0: no test
    bool tested = false;
    double chi2 = 0, chi2Bound = 0;
    bool passed = false;
    const AdjustedPoint* Find(const std::string& name) const;
};

Adjustment Adjust(const Line& line, const Known& known, double aPriori);

// The p-quantile of the chi-square distribution with `dof` degrees of freedom.
double ChiSquareQuantile(double p, int dof);

}  // namespace office
