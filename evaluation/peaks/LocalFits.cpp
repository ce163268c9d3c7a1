#include "evaluation/peaks/LocalFits.h"

#include <cmath>

#include "common/MessageLists.h"
#include "evaluation/peaks/Tolerant.h"

namespace {

// Quadratic Savitzky-Golay weights on five points, stored exactly as these
// doubles: results are compared bit for bit with earlier evaluations.
const double kValueWeights[5] = {-0.08571428571428572, 0.34285714285714286, 0.4857142857142857,
                                 0.34285714285714286, -0.08571428571428572};
const double kSlopeWeights[5] = {-0.2, -0.1, 0.0, 0.1, 0.2};
const double kCurvatureWeights[5] = {0.14285714285714285, -0.07142857142857142,
                                     -0.14285714285714285, -0.07142857142857142,
                                     0.14285714285714285};

struct Parabola {
    int centre;
    double a0;
    double a1;
    double a2;
};

// The fit around centre, moved inward so that the window fits; false when
// the data hold fewer than five points (the caller records why).
bool FitParabola(int centre, const COneBasedNumericArray<double>* data, Parabola& p) {
    const int len = Checked(data).Count();
    if (len < 5) return false;
    if (centre < 3) centre = 3;
    if (centre > len - 2) centre = len - 2;
    double a0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    for (int k = 0; k < 5; ++k) {
        const double q = (*data)[centre - 2 + k];
        a0 = a0 + kValueWeights[k] * q;
        a1 = a1 + kSlopeWeights[k] * q;
        a2 = a2 + kCurvatureWeights[k] * q;
    }
    p = Parabola{centre, a0, a1, a2};
    return true;
}

double ValueAt(const Parabola& p, double t) { return p.a0 + p.a1 * t + p.a2 * t * t; }

}  // namespace

void FitLocalExtremum(int centre, const COneBasedNumericArray<double>* data, double& x, double& y,
                      TMessageList& messages) {
    Parabola p;
    if (!FitParabola(centre, data, p)) {
        AddMessage(messages, trel::kMessageError, 20004);
        return;
    }
    // A straight window has no vertex; its centre stands for it rather than
    // an infinite or undefined offset.
    double t = p.a2 == 0.0 ? 0.0 : p.a1 * (-0.5) / p.a2;
    if (peaks::Gt(std::fabs(t), 2)) t = t > 0 ? 2.0 : -2.0;
    x = p.centre + t;
    y = ValueAt(p, t);
}

void FitLocalValue(int centre, const COneBasedNumericArray<double>* data, double& value,
                   TMessageList& messages, double x) {
    Parabola p;
    if (!FitParabola(centre, data, p)) {
        AddMessage(messages, trel::kMessageError, 20005);
        return;
    }
    value = ValueAt(p, x - p.centre);
}

double ChordDistance(const COneBasedNumericArray<double>* ds0, int a, int b, int x) {
    const auto d = Checked(ds0);
    return d[x] - (d[a] + (d[b] - d[a]) * (x - a) / (b - a));
}

double PeakChordDistance(const COneBasedNumericArray<double>* ds0, const TResultList* peaks,
                         int peak, int x) {
    const TResult& r = Checked(peaks)[peak];
    return ChordDistance(ds0, r.inflexionXFrontCoarse, r.inflexionXRearCoarse, x);
}
