// Robustness of the exports on arbitrary input: a few hundred fixed-seed
// random evaluations and smoothings, plus the degenerate calls a broken
// caller can make. Only what must hold for every input is asserted: nothing
// escapes, every result is well formed and releases cleanly (the sanitizer
// build checks the memory side).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaluation/api/TrelEvaluation.h"
#include "platform/wide_text.h"

namespace {

// splitmix64: the same sequence on every platform and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Adds a fixed odd step to the state and scrambles a copy of it; the state itself is never
    // scrambled. The arithmetic relies on unsigned 64-bit wrap-around, so the type must not become
    // a signed one.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The upper 53 bits fit a double exactly, and scaling by 2 to the power of -53 gives a
    // fraction from 0 up to but not including 1.
    double Uniform(double a, double b) { return a + (b - a) * ((Next() >> 11) * 0x1.0p-53); }
    // Both ends are included: Int(0, 8) takes the remainder by 9. It needs b >= a, since b = a - 1
    // would divide by zero.
    int Int(int a, int b) { return a + static_cast<int>(Next() % static_cast<std::uint64_t>(b - a + 1)); }
    bool Chance(double p) { return Uniform(0.0, 1.0) < p; }

private:
    std::uint64_t state_;
};

// Substances with their texts, released with the object.
class SubstanceSet {
public:
    // Frees by the recorded number of allocated names, not by fusedIonCount, because the tests
    // deliberately set counts that have no array or are negative. The address difference gives the
    // index of the record in both vectors.
    ~SubstanceSet() {
        for (TSubstance& s : list_) {
            delete[] s.name;
            for (int k = 0; s.fusedIons != nullptr && k < allocatedFused_[&s - list_.data()]; ++k)
                delete[] s.fusedIons[k];
            delete[] s.fusedIons;
        }
    }
    // The returned reference points into the vector and is invalidated when it grows. Call Reserve
    // first when several references are kept, as the tests with named records do.
    TSubstance& Add(const char16_t* name) {
        list_.emplace_back();
        allocatedFused_.push_back(0);
        if (name != nullptr) list_.back().name = trel::platform::WideCopyToNew(name);
        return list_.back();
    }
    // The record must be an element of this set, as its address yields the index. Call it once per
    // record, because an earlier array would not be freed. Null names become null entries on
    // purpose.
    void SetFused(TSubstance& s, const std::vector<const char16_t*>& names) {
        s.fusedIons = new char16_t*[names.size()];
        for (std::size_t k = 0; k < names.size(); ++k)
            s.fusedIons[k] = names[k] != nullptr ? trel::platform::WideCopyToNew(names[k]) : nullptr;
        s.fusedIonCount = static_cast<int>(names.size());
        allocatedFused_[&s - list_.data()] = s.fusedIonCount;
    }
    void Reserve(int n) {
        list_.reserve(n);
        allocatedFused_.reserve(n);
    }
    // An empty set is passed on as a null array with count 0.
    TSubstance* Data() { return list_.empty() ? nullptr : list_.data(); }
    int Count() const { return static_cast<int>(list_.size()); }

private:
    std::vector<TSubstance> list_;
    std::vector<int> allocatedFused_;
};

// Checks the rules that evaluation and smoothing results share. The aborted flag must agree with
// the messages: it is 1 exactly when at least one message has type 1, so an error without abort
// fails just like an abort without an error.
void ExpectMessagesWellFormed(const MessageText* messages, int count, char16_t** debug,
                              int debugCount, int aborted) {
    // A failed ASSERT returns from this helper only; the callers continue and still release the
    // result.
    ASSERT_GE(count, 0);
    ASSERT_GE(debugCount, 0);
    if (count > 0) { ASSERT_NE(messages, nullptr); }
    bool error = false;
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(messages[i].text, nullptr) << "message " << i;
        EXPECT_NE(messages[i].text[0], u'\0') << "message " << i;
        EXPECT_TRUE(messages[i].type == 0 || messages[i].type == 1);
        error = error || messages[i].type == 1;
    }
    EXPECT_EQ(aborted, error ? 1 : 0);
    if (debugCount > 0) { ASSERT_NE(debug, nullptr); }
    for (int i = 0; i < debugCount; ++i) ASSERT_NE(debug[i], nullptr) << "debug line " << i;
}

void ExpectWellFormed(const DoEvalResult* r) {
    ASSERT_NE(r, nullptr);
    ASSERT_GE(r->resultsNumber, 0);
    ASSERT_GE(r->outputsNumber, 0);
    ASSERT_GE(r->smoothedDataNumber, 0);
    ASSERT_GE(r->spikesNumber, 0);
    if (r->resultsNumber > 0) { ASSERT_NE(r->results, nullptr); }
    if (r->outputsNumber > 0) { ASSERT_NE(r->outputs, nullptr); }
    if (r->smoothedDataNumber > 0) { ASSERT_NE(r->smoothedData, nullptr); }
    if (r->spikesNumber > 0) { ASSERT_NE(r->spikes, nullptr); }
    // An aborted result may not carry peaks or outputs. Smoothed data and spikes are left open,
    // since they are held only to the rule that a positive count needs an array.
    if (r->aborted != 0) {
        EXPECT_EQ(r->results, nullptr);
        EXPECT_EQ(r->outputs, nullptr);
    }
    for (int i = 0; i < r->resultsNumber; ++i) {
        const TBaseLine& b = r->results[i].baseLine;
        if (b.functionPointCount > 0) { ASSERT_NE(b.functionPoints, nullptr); }
    }
    for (int i = 0; i < r->outputsNumber; ++i) {
        const TOutput& o = r->outputs[i];
        if (o.baseLineFunctionPointCount > 0) { ASSERT_NE(o.baseLineFunctionPoints, nullptr); }
    }
    ExpectMessagesWellFormed(r->messages, r->messagesNumber, r->debug, r->debugNumber, r->aborted);
}

void ExpectWellFormed(const DoSmoothResult* r) {
    ASSERT_NE(r, nullptr);
    ASSERT_GE(r->despikedSmoothedDataNumber, 0);
    ASSERT_GE(r->spikesNumber, 0);
    if (r->despikedSmoothedDataNumber > 0) { ASSERT_NE(r->despikedSmoothedData, nullptr); }
    if (r->spikesNumber > 0) { ASSERT_NE(r->spikes, nullptr); }
    ExpectMessagesWellFormed(r->messages, r->messagesNumber, r->debug, r->debugNumber, r->aborted);
}

// Calls DoEval, checks the result and releases it.
void EvalAndRelease(int technique, const double* y, int n, double ustart, double uend,
                    TSubstance* substances, int nSubstances, const double* second, int nSecond,
                    int level, int options, int trace) {
    // Starting from null matters if the call throws: the null is then reported by ExpectWellFormed
    // instead of an uninitialised pointer being read.
    DoEvalResult* r = nullptr;
    EXPECT_NO_THROW(r = DoEval(technique, y, n, ustart, uend, substances, nSubstances, second,
                               nSecond, level, options, trace));
    ExpectWellFormed(r);
    // Runs even when the checks above failed fatally, because such a failure only leaves the
    // helper. The release must also reset the pointer.
    FreeDoEvalResult(&r);
    EXPECT_EQ(r, nullptr);
}

void SmoothAndRelease(int technique, const double* y, int n, double ustep, const double* second,
                      int nSecond, int level, int trace) {
    DoSmoothResult* r = nullptr;
    EXPECT_NO_THROW(r = DoSmooth(technique, y, n, ustep, second, nSecond, level, trace));
    ExpectWellFormed(r);
    FreeDoSmoothResult(&r);
    EXPECT_EQ(r, nullptr);
}

// Includes an empty name, two names differing only in letter case, non-ASCII characters and a name
// with a separator inside. RunCase draws indices 0 to 7 literally, so a change in the number of
// names has to be made there too.
const char16_t* const kNames[] = {u"Pb", u"Cd", u"Cu", u"Zn", u"", u"pb", u"\u00e9\u4e2d", u"Bi; Sb"};

// One random case: 0-4 Gaussian peaks on a sloped line with noise, spikes
// and flat stretches, on a rising or falling axis, with random substances.
void RunCase(std::uint64_t seed) {
    // Everything below is drawn from this one generator in sequence. Adding, removing or
    // reordering a draw changes the rest of the case for every seed, so a known failing seed would
    // no longer reproduce.
    Random rnd(seed);
    const int technique = rnd.Chance(0.6) ? 1 : rnd.Int(0, 8);
    // About 3% of the cases have -3 to 4 points, some 78% have 5 to 300, and the rest up to 3000,
    // which keeps the run short but still includes long curves.
    const int n = rnd.Chance(0.03) ? rnd.Int(-3, 4) : rnd.Chance(0.8) ? rnd.Int(5, 300) : rnd.Int(301, 3000);
    // Drawing the logarithm evenly gives small and large steps the same weight; an even draw of
    // the step itself would rarely come near 0.0005.
    const double step = std::exp(rnd.Uniform(std::log(0.0005), std::log(0.1)));
    const bool falling = rnd.Chance(0.35);
    const int options = rnd.Int(0, 1);
    const double ustart = rnd.Uniform(-2.0, 1.0);
    // n points span n - 1 steps. For n of 1 or less one step is used, so the axis does not
    // collapse or turn round.
    const double uend = ustart + (falling ? -1.0 : 1.0) * step * (n > 1 ? n - 1 : 1);
    // Peaks point the way the evaluation looks for them, mostly.
    double sign = (falling != (options == 1)) ? -1.0 : 1.0;
    // The direction above is negative when exactly one of falling axis and option 1 applies. Some
    // 15% of the cases reverse it, so that curves with peaks pointing the wrong way are covered
    // too.
    if (rnd.Chance(0.15)) sign = -sign;
    // One case in twenty takes an extreme scale, half of them near the upper end of double and
    // half subnormal. The others lie between about 4.5e-5 and 148.
    const double scale = rnd.Chance(0.05) ? (rnd.Chance(0.5) ? 1e300 : 1e-310) : std::exp(rnd.Uniform(-10, 5));

    const int peakCount = rnd.Int(0, 4);
    std::vector<double> centre(peakCount), sigma(peakCount), height(peakCount);
    for (int k = 0; k < peakCount; ++k) {
        // Centre and width are measured in samples, not in axis units; they are converted with sx
        // when the substances are placed. The upper bound of the width stays above 2 even for n =
        // -3, where it is 2.91.
        centre[k] = rnd.Uniform(0.05, 0.95) * n;
        sigma[k] = rnd.Uniform(2.0, 0.03 * n + 3);
        height[k] = rnd.Uniform(0.5, 3.0);
    }
    std::vector<double> y(n > 0 ? n : 0);
    const double offset = rnd.Uniform(-10, 10), slope = rnd.Uniform(-0.01, 0.01);
    const double noise = rnd.Chance(0.3) ? 0.0 : rnd.Uniform(0.0, 0.1);
    for (int i = 0; i < static_cast<int>(y.size()); ++i) {
        double v = offset + slope * i;
        for (int k = 0; k < peakCount; ++k) {
            const double z = (i - centre[k]) / sigma[k];
            v += sign * height[k] * std::exp(-0.5 * z * z);
        }
        y[i] = (v + noise * rnd.Uniform(-1, 1)) * scale;
    }
    if (!y.empty()) {
        const int last = static_cast<int>(y.size()) - 1;
        // The number of spikes is drawn once, in the loop's initialiser. Spikes grow with the
        // scale, so they stand out equally on tiny and huge curves.
        for (int s = rnd.Chance(0.3) ? rnd.Int(1, 6) : 0; s > 0; --s) y[rnd.Int(0, last)] += rnd.Uniform(-50, 50) * scale;
        for (int f = rnd.Chance(0.3) ? rnd.Int(1, 3) : 0; f > 0; --f) {
            const int a = rnd.Int(0, last);
            // The stretch is cut off at the last sample, so a start near the end gives a shorter
            // plateau instead of writing past the curve.
            const int b = std::min(last, a + rnd.Int(1, 200));
            for (int i = a; i <= b; ++i) y[i] = y[a];
        }
    }

    const double umin = std::min(ustart, uend), umax = std::max(ustart, uend);
    const double span = umax - umin > 0 ? umax - umin : 1.0;
    // Signed distance per sample, negative on a falling axis. It turns a sample position into an
    // axis position, while widths use its absolute value.
    const double sx = (uend - ustart) / (n > 1 ? n - 1 : 1);
    SubstanceSet substances;
    const int nSubstances = rnd.Int(0, 5);
    substances.Reserve(nSubstances);
    for (int i = 0; i < nSubstances; ++i) {
        TSubstance& s = substances.Add(rnd.Chance(0.02) ? nullptr : kNames[rnd.Int(0, 7)]);
        // Seven in ten substances are aimed at a generated peak, if there is one, so that many
        // cases get past the matching; the others may lie up to a full span outside the axis.
        const int peak = peakCount > 0 && rnd.Chance(0.7) ? rnd.Int(0, peakCount - 1) : -1;
        s.Umid = peak >= 0 ? ustart + centre[peak] * sx : rnd.Uniform(umin - span, umax + span);
        // For an aimed substance the tolerance is half to four times the peak's sigma, converted
        // to axis units.
        s.Tol = peak >= 0 ? std::fabs(sx) * sigma[peak] * rnd.Uniform(0.5, 4) : rnd.Uniform(0, span * 0.3);
        // Half of the substances get limits as wide as the axis and a zero threshold, which lets
        // more cases reach the later steps. The other half draw narrow or contradictory limits,
        // where WMin may exceed WMax.
        const bool easy = rnd.Chance(0.5);
        s.WMin = easy ? 0.0 : rnd.Uniform(0, span * 0.05);
        s.WMax = easy ? span : rnd.Uniform(0, span * 0.5);
        s.Ithr = easy ? 0.0 : rnd.Uniform(-0.1, 1) * scale;
        // Mostly types 1 to 14 for technique 1 and 1 to 18 otherwise, with 5% drawn from -2 to 25
        // to include numbers beyond those ranges.
        s.baseLineType = rnd.Chance(0.05) ? rnd.Int(-2, 25) : (technique == 1 && rnd.Chance(0.97)) ? rnd.Int(1, 14) : rnd.Int(1, 18);
        s.singleBase = rnd.Chance(0.9) ? rnd.Int(0, 1) : rnd.Int(-3, 3);
        if (!easy && rnd.Chance(0.3)) {
            std::vector<const char16_t*> fused;
            for (int k = rnd.Int(1, 3); k > 0; --k)
                fused.push_back(rnd.Chance(0.05) ? nullptr : rnd.Chance(0.7) ? kNames[rnd.Int(0, 7)] : u"Unknown");
            substances.SetFused(s, fused);
        } else if (rnd.Chance(0.03)) {
            s.fusedIonCount = rnd.Int(-1, 3);  // a count without an array
        }
        // Both ends are drawn independently and may lie 20% of the span outside the axis, so the
        // end can come before the start.
        s.manualStart = rnd.Uniform(umin - 0.2 * span, umax + 0.2 * span);
        s.manualEnd = rnd.Uniform(umin - 0.2 * span, umax + 0.2 * span);
        s.slope1 = rnd.Uniform(-1, 1);
        s.slope2 = rnd.Uniform(-1, 1);
        // A set flag is usually 1, but one in ten is drawn from -2 to 3, so values other than 0
        // and 1 are exercised as well.
        s.startSet = rnd.Chance(0.3) ? (rnd.Chance(0.9) ? 1 : rnd.Int(-2, 3)) : 0;
        s.endSet = rnd.Chance(0.3) ? (rnd.Chance(0.9) ? 1 : rnd.Int(-2, 3)) : 0;
        s.slope1Set = rnd.Chance(0.2) ? 1 : 0;
        s.slope2Set = rnd.Chance(0.2) ? 1 : 0;
    }
    std::vector<double> second;
    if (technique == 3 || rnd.Chance(0.1))
        for (int k = rnd.Int(0, 6); k > 0; --k) second.push_back(rnd.Uniform(umin - 0.1 * span, umax + 0.1 * span));

    // Half of the cases use level 0, most others -1 to 45, and about 2.5% go up to 70000, far
    // beyond the length of the curves.
    const int level = rnd.Chance(0.5) ? 0 : rnd.Chance(0.95) ? rnd.Int(-1, 45) : rnd.Int(46, 70000);
    int trace = 0;
    if (rnd.Chance(0.3)) {
        const int kind = rnd.Int(0, 3);
        // Covers the value 1, all bits set, a single bit, and a random non-negative mask. The
        // shift stops at 30 because bit 31 is the sign bit of an int.
        trace = kind == 0 ? 1 : kind == 1 ? -1 : kind == 2 ? 1 << rnd.Int(0, 30) : static_cast<int>(rnd.Next() & 0x7fffffff);
    }
    // Without samples the call gets a null curve together with the drawn n, which may be zero or
    // negative.
    const double* yp = y.empty() ? nullptr : y.data();
    const double* sp = second.empty() ? nullptr : second.data();
    const int nSecond = static_cast<int>(second.size());
    if (rnd.Chance(0.6))
        EvalAndRelease(technique, yp, n, ustart, uend, substances.Data(), substances.Count(), sp, nSecond,
                       level, options, trace);
    else
        SmoothAndRelease(technique, yp, n, falling ? -step : step, sp, nSecond, level, trace);
}

TEST(RobustnessTest, RandomCurvesAndSubstancesGiveWellFormedResults) {
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RunCase(seed);
        // A fatal failure inside the helpers does not end this loop by itself. Stopping at the
        // first bad seed keeps the report short, and the trace message names the seed to pass to
        // RunCase.
        if (HasFatalFailure()) return;
    }
}

// One Gaussian peak of height 2 in the middle of a rising line. For n = 200 it sits at index 100
// with a sigma of 11; the width grows with n, so the shape stays similar.
std::vector<double> PeakCurve(int n) {
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) {
        const double z = (i - n / 2.0) / (n / 20.0 + 1);
        y[i] = 0.01 * i + 2.0 * std::exp(-0.5 * z * z);
    }
    return y;
}

TEST(RobustnessTest, MissingOrEmptyCurvesAreRefusedWithAMessage) {
    const std::vector<double> y = PeakCurve(50);
    for (int technique = 0; technique <= 8; ++technique) {
        for (int n : {0, -1, -1000, 4}) {
            EvalAndRelease(technique, nullptr, n, 0.0, 0.5, nullptr, 0, nullptr, 0, 0, 0, 1);
            // The curve holds 50 values, so the length 4 stays inside it, and the other lengths
            // give nothing to read.
            EvalAndRelease(technique, y.data(), n, 0.0, 0.5, nullptr, 0, nullptr, 0, 0, 0, 0);
            SmoothAndRelease(technique, nullptr, n, 0.01, nullptr, 0, 0, 1);
            SmoothAndRelease(technique, y.data(), n, 0.01, nullptr, -5, 3, 0);
        }
        // A null curve with a positive count is an empty curve.
        EvalAndRelease(technique, nullptr, 50, 0.0, 0.5, nullptr, 0, nullptr, 7, 0, 0, 0);
        SmoothAndRelease(technique, nullptr, 50, 0.01, nullptr, 7, 0, 0);
    }
}

TEST(RobustnessTest, NullSubstanceArrayWithACountIsAnEmptyList) {
    const std::vector<double> y = PeakCurve(200);
    DoEvalResult* r = DoEval(1, y.data(), 200, 0.0, 1.0, nullptr, 3, nullptr, 0, 0, 0, 1);
    ASSERT_NE(r, nullptr);
    ExpectWellFormed(r);
    // Finding no substance is a normal outcome, not an error: the evaluation completes without an
    // abort and with zero peaks. The loop afterwards checks techniques 1 to 7 for a well-formed
    // result only.
    EXPECT_EQ(r->aborted, 0);
    EXPECT_EQ(r->resultsNumber, 0);
    FreeDoEvalResult(&r);
    for (int technique = 1; technique <= 7; ++technique)
        EvalAndRelease(technique, y.data(), 200, 0.0, 1.0, nullptr, 5, nullptr, 0, 0, 0, 0);
}

TEST(RobustnessTest, NullNamesAndFusedIonsWithoutArrayAreSurvived) {
    const std::vector<double> y = PeakCurve(200);
    for (int trace : {0, 1, 0x7fffffff}) {
        SubstanceSet set;
        // References a to d are held while further records are added, so the room for all four
        // must be reserved beforehand.
        set.Reserve(4);
        TSubstance& a = set.Add(nullptr);
        // Position 0.5 with tolerance 0.1 covers the peak of the curve at index 100, about 0.5025
        // on this axis. The first three records thus aim at a real peak, and their odd names and
        // fused ions are not merely skipped for lack of a match.
        a.Umid = 0.5, a.Tol = 0.1, a.WMax = 1.0;
        TSubstance& b = set.Add(u"Cd");
        b.Umid = 0.5, b.Tol = 0.1, b.WMax = 1.0;
        set.SetFused(b, {nullptr, u""});
        TSubstance& c = set.Add(u"Pb");
        c.Umid = 0.5, c.Tol = 0.1, c.WMax = 1.0;
        c.fusedIonCount = 2;  // no array behind the count
        TSubstance& d = set.Add(u"Zn");
        d.fusedIonCount = -4;
        EvalAndRelease(1, y.data(), 200, 0.0, 1.0, set.Data(), set.Count(), nullptr, 0, 0, 0, trace);
        // The reversed axis goes with option 1, the pairing for which RunCase also generates
        // upward peaks.
        EvalAndRelease(1, y.data(), 200, 1.0, 0.0, set.Data(), set.Count(), nullptr, 0, 5, 1, trace);
    }
}

TEST(RobustnessTest, ExtremeValuesGiveWellFormedResults) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = 1e300;
    const std::vector<double> base = PeakCurve(300);
    std::vector<std::vector<double>> curves;
    // The largest base value is about 3.5, so the huge curves stay finite, though squaring them
    // overflows. Multiplying by the smallest subnormal leaves just a few distinct levels, and 0.0
    // gives a completely flat curve.
    for (double f : {huge, -huge, tiny, 1e-310, 0.0}) {
        std::vector<double> y(base);
        for (double& v : y) v *= f;
        curves.push_back(y);
    }
    std::vector<double> alternating(300);
    // Neighbouring samples differ by 2e300, which is still finite, while products of such
    // differences overflow.
    for (int i = 0; i < 300; ++i) alternating[i] = (i % 2 == 0) ? huge : -huge;
    curves.push_back(alternating);

    // Includes axes without length: the equal ends, and 1e300 + 1.0, where the addition is lost in
    // rounding. The axis from 0 to the smallest subnormal has a length, but its step over 300
    // points underflows to zero.
    const double axes[][2] = {{0.0, 1.0}, {1.0, 0.0}, {huge, -huge}, {-huge, huge}, {huge, huge},
                              {0.0, tiny}, {0.0, 1e-300}, {1e300, 1e300 + 1.0}, {0.0, 1e200}};
    for (const auto& y : curves) {
        for (const auto& axis : axes) {
            SubstanceSet set;
            set.Reserve(3);
            TSubstance& a = set.Add(u"Pb");
            a.Umid = 0.5, a.Tol = 0.2, a.WMax = 1.0;
            // Limits and tolerance accept practically everything, and the manual range reaches far
            // beyond the ordinary axes, so the extreme numbers enter the calculation itself.
            TSubstance& b = set.Add(u"Cd");
            b.Umid = huge, b.Tol = huge, b.WMin = -huge, b.WMax = huge, b.Ithr = -huge;
            b.manualStart = -huge, b.manualEnd = huge, b.startSet = 1, b.endSet = 1;
            b.slope1 = huge, b.slope1Set = 1, b.baseLineType = 13;
            TSubstance& c = set.Add(u"Cu");
            c.Umid = tiny, c.Tol = tiny, c.WMax = tiny, c.baseLineType = 3;
            // The manual start lies after the end, and both are outside the axis from 0 to 1.
            c.manualStart = 2.0, c.manualEnd = -1.0, c.startSet = 1, c.endSet = 1;
            EvalAndRelease(1, y.data(), 300, axis[0], axis[1], set.Data(), set.Count(), nullptr, 0,
                           10, 0, 0);
            // The whole axis length is passed as the step, which gives zero, negative and enormous
            // steps without a separate table.
            SmoothAndRelease(1, y.data(), 300, axis[1] - axis[0], nullptr, 0, 10, 0);
        }
    }
}

}  // namespace
