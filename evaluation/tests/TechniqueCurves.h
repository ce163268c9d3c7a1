// Synthetic recordings of the techniques other than DoTrel, as plain values
// (no library types), for the driver tests, the DoEval tests and the
// benchmarks alike. Positions are one-based: value i belongs to point i.
#pragma once

#include <cmath>
#include <vector>

namespace technique_curves {

// A PSA recording: the time t(E) = a (E - E0) + b Phi((E - Ep) / s) spent to
// reach each potential (Phi the normal distribution), so that dt/dE is the
// constant a plus a Gaussian peak of area b at Ep; sampled at n equal times
// from t(E0) to t(E1) by inverting t(E) (bisection).
struct PsaCurve {
    double E0 = 0.1, E1 = 0.5, a = 10.0, b = 1.0, Ep = 0.3, s = 0.01;

    double T(double E) const { return a * (E - E0) + b * 0.5 * std::erfc(-(E - Ep) / (s * std::sqrt(2.0))); }
    // The time step of n samples over the whole recording.
    double TimeStep(int n) const { return (T(E1) - T(E0)) / (n - 1); }
    std::vector<double> Sampled(int n) const {
        const double t0 = T(E0);
        const double t1 = T(E1);
        std::vector<double> e;
        for (int i = 1; i <= n; ++i) {
            const double t = t0 + (t1 - t0) * (i - 1) / (n - 1);
            double lo = E0 - 0.1, hi = E1 + 0.1;
            for (int it = 0; it < 200; ++it) {
                const double mid = 0.5 * (lo + hi);
                (T(mid) < t ? lo : hi) = mid;
            }
            e.push_back(0.5 * (lo + hi));
        }
        return e;
    }
};

// A DC wave: base + slope x + height Phi((x - centre) / s), x = (i - 1) step
// + start.
struct WaveCurve {
    double start = 0.0, step = 0.005, base = 1.0, slope = 0.0, height = 2.0, centre = 0.5, s = 0.02;
    double At(double x) const { return base + slope * x + height * 0.5 * std::erfc(-(x - centre) / (s * std::sqrt(2.0))); }
    std::vector<double> Sampled(int n) const {
        std::vector<double> y;
        for (int i = 1; i <= n; ++i) y.push_back(At(start + (i - 1) * step));
        return y;
    }
};

// An AC2 signal: the negated derivative of a Gaussian, a positive lobe in
// front of the centre and a negative one behind it, on a constant offset;
// lobe extrema height e^-1/2 at centre -+ s.
struct LobeCurve {
    double start = 0.0, step = 0.005, offset = 0.0, height = 1.0, centre = 0.5, s = 0.02, sign = 1.0;
    double At(double x) const {
        const double z = (x - centre) / s;
        return offset + sign * height * -z * std::exp(-0.5 * z * z);
    }
    std::vector<double> Sampled(int n) const {
        std::vector<double> y;
        for (int i = 1; i <= n; ++i) y.push_back(At(start + (i - 1) * step));
        return y;
    }
};

// Gaussian peaks on a constant level, x = (i - 1) step + start.
struct PeakCurve {
    struct Peak {
        double height, centre, s;
    };
    double start = 0.0, step = 0.005, level = 0.0;
    std::vector<Peak> peaks;
    double At(double x) const {
        double y = level;
        for (const Peak& p : peaks) {
            const double z = (x - p.centre) / p.s;
            y += p.height * std::exp(-0.5 * z * z);
        }
        return y;
    }
    std::vector<double> Sampled(int n) const {
        std::vector<double> y;
        for (int i = 1; i <= n; ++i) y.push_back(At(start + (i - 1) * step));
        return y;
    }
};

// A CVS stripping peak: height 2 at 0.5 (s = 0.02) on a background that
// rises from 0 at x = 0 to 0.5 at 0.3, falls to 0.4 at 0.7 (the valley behind
// the peak) and rises again.
struct CvsCurve {
    double start = 0.0, step = 0.005;
    static double At(double x) {
        double b = 0.0;
        if (x <= 0.3) {
            b = 0.5 * x / 0.3;
        } else if (x <= 0.7) {
            b = 0.5 - 0.25 * (x - 0.3);
        } else {
            b = 0.4 + 1.0 * (x - 0.7);
        }
        const double z = (x - 0.5) / 0.02;
        return b + 2.0 * std::exp(-0.5 * z * z);
    }
    std::vector<double> Sampled(int n) const {
        std::vector<double> y;
        for (int i = 1; i <= n; ++i) y.push_back(At(start + (i - 1) * step));
        return y;
    }
};

}  // namespace technique_curves
