// Deterministic inputs for the benchmarks: a fixed-seed generator whose
// normal deviates do not depend on the standard library's distributions, so
// every machine benchmarks the same numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

class Noise {
public:
    explicit Noise(std::uint64_t seed) : engine_(seed) {}

    // Uniform in [0, 1) from the top 53 bits.
    double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    // Standard normal deviate (Box-Muller, one value per call).
    double Normal() {
        const double u1 = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::mt19937_64 engine_;
};

struct Peak {
    double centre;  // V
    double height;
    double sigma;   // V
};

// A voltammogram of n points from ustart to uend: Gaussian peaks on a sloped
// line plus normal noise of the given standard deviation.
inline std::vector<double> VoltammetricCurve(int n, double ustart, double uend,
                                             const std::vector<Peak>& peaks, double noise,
                                             std::uint64_t seed = 20240611) {
    Noise rng(seed);
    std::vector<double> y(static_cast<std::size_t>(n));
    const double step = (uend - ustart) / (n - 1);
    for (int i = 0; i < n; ++i) {
        const double u = ustart + i * step;
        double v = 0.8 + 0.5 * (u - ustart);
        for (const Peak& p : peaks) {
            const double z = (u - p.centre) / p.sigma;
            v += p.height * std::exp(-0.5 * z * z);
        }
        y[static_cast<std::size_t>(i)] = v + noise * rng.Normal();
    }
    return y;
}

// The sweep every curve benchmark uses: 1.2 V, two peaks (about Cd and Pb).
constexpr double kSweepStart = -1.0;
constexpr double kSweepEnd = 0.2;
inline const std::vector<Peak>& SweepPeaks() {
    static const std::vector<Peak> peaks = {{-0.60, 4.0, 0.018}, {-0.40, 2.5, 0.022}};
    return peaks;
}
inline std::vector<double> SweepCurve(int n) {
    return VoltammetricCurve(n, kSweepStart, kSweepEnd, SweepPeaks(), 0.01);
}

// The curve of the SciPy peer script (bench/scipy_pipeline.py):
// n points from -1 V to 0 V (numpy's linspace), a background 0.2 + 0.3 u,
// three Gaussian peaks and normal noise of sd 0.002. The noise has numpy's
// distribution and sd but comes from this file's generator, not numpy's.
constexpr double kPeerStart = -1.0;
constexpr double kPeerEnd = 0.0;
inline const std::vector<Peak>& PeerPeaks() {
    static const std::vector<Peak> peaks = {{-0.8, 1.0, 0.02}, {-0.5, 0.6, 0.025}, {-0.2, 0.8, 0.02}};
    return peaks;
}
inline std::vector<double> PeerCurve(int n, std::uint64_t seed = 1) {
    Noise rng(seed);
    std::vector<double> y(static_cast<std::size_t>(n));
    const double step = (kPeerEnd - kPeerStart) / (n - 1);
    for (int i = 0; i < n; ++i) {
        const double u = i == n - 1 ? kPeerEnd : kPeerStart + i * step;
        double v = 0.2 + 0.3 * u;
        for (const Peak& p : PeerPeaks()) {
            const double z = (u - p.centre) / p.sigma;
            v += p.height * std::exp(-0.5 * z * z);
        }
        y[static_cast<std::size_t>(i)] = v + 0.002 * rng.Normal();
    }
    return y;
}

}  // namespace bench
