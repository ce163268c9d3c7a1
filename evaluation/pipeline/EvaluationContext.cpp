#include "evaluation/pipeline/EvaluationContext.h"

#include <vector>

namespace {

// A weight held as the fraction whose nearest double is stored.
struct Fraction
{
    int numerator;
    int denominator;
};

// Weights of seven kernels that were tabulated with values off the
// quadratic rule by up to about 1e-6. Evaluations are compared against
// results made with these tables, so they are kept bit for bit. Each entry
// is placed at -position and +position.
struct StoredWeight
{
    int halfWidth;
    int position;
    Fraction weight;
};

// For half-width 7 at position 4 the rule gives 261/3315 = 0.0787330, while the stored 77/978
// gives 0.0787321. A position without an entry, such as 7 at 3, falls back to the rule.
const StoredWeight kStoredWeights[] = {
    {7, 4, {77, 978}},
    {9, 0, {116, 975}},    {9, 1, {101, 865}},    {9, 2, {112, 1017}},
    {9, 5, {67, 1052}},    {9, 6, {42, 1067}},    {9, 7, {5, 471}},
    {10, 1, {111, 1048}},  {10, 2, {239, 2366}},  {10, 3, {83, 894}},
    {10, 4, {200, 2457}},  {10, 5, {196, 2939}},  {10, 6, {49, 1006}},
    {10, 8, {1, 340}},
    {12, 0, {86, 953}},    {12, 1, {144, 1613}},  {12, 2, {123, 1424}},
    {12, 3, {19, 233}},    {12, 6, {32, 577}},    {12, 7, {29, 676}},
    {12, 8, {39, 1373}},   {12, 9, {13, 1085}},   {12, 10, {-5, 784}},
    {13, 9, {23, 1072}},
    {14, 0, {95, 1222}},   {14, 1, {89, 1154}},   {14, 3, {55, 762}},
    {14, 6, {50, 901}},    {14, 7, {57, 1201}},   {14, 8, {38, 995}},
    {14, 9, {25, 903}},    {14, 10, {18, 1129}},  {14, 11, {5, 1686}},
    {14, 12, {-11, 978}},
    {15, 0, {65, 894}},    {15, 1, {20, 277}},    {15, 2, {61, 863}},
    {15, 3, {61, 895}},    {15, 4, {82, 1269}},   {15, 7, {51, 1064}},
    {15, 8, {51, 1264}},   {15, 9, {69, 2173}},   {15, 10, {13, 587}},
    {15, 11, {4, 347}},    {15, 13, {-25, 1962}},
};

// Quadratic Savitzky-Golay smoothing weight of relative position i in the
// kernel of half-width m. Numerator and denominator are exact integers in a
// double, so the one division gives the double nearest to the fraction.
double RuleWeight(int m, int i)
{
    // For m = 2 this gives 51, 36 and -9 at distances 0, 1 and 2 over the denominator 5 * 21 =
    // 105, so the five weights add up to 1. For m = 1 it gives 15, 0 and 0 over 15, a kernel that
    // leaves the curve unchanged.
    const double numerator = 3.0 * (3.0 * m * m + 3.0 * m - 1.0) - 15.0 * i * i;
    const double denominator = (2.0 * m + 1.0) * (4.0 * m * m + 4.0 * m - 3.0);
    return numerator / denominator;
}

double StoredOrRuleWeight(int m, int i)
{
    // The table lists non-negative positions only; folding the sign keeps the kernel symmetric.
    const int position = i < 0 ? -i : i;
    for (const StoredWeight& w : kStoredWeights) {
        if (w.halfWidth == m && w.position == position) {
            // The cast is needed: as integers, 77 / 978 would be 0.
            return static_cast<double>(w.weight.numerator) / w.weight.denominator;
        }
    }
    return RuleWeight(m, i);
}

// The weights of kernel m (-m..+m). Every context holds the same values, so
// they are worked out once per process (the initialisation is thread-safe);
// each context still owns its copies.
const std::vector<double>& KernelWeights(int m)
{
    // If an allocation throws inside the lambda, the static stays uninitialised and the next call
    // builds it again.
    static const std::vector<std::vector<double>> kernels = [] {
        std::vector<std::vector<double>> all(CTrelEvaluation::KernelCount);
        for (int k = 1; k <= CTrelEvaluation::KernelCount; ++k) {
            all[k - 1].reserve(2 * k + 1);
            for (int i = -k; i <= k; ++i) {
                all[k - 1].push_back(StoredOrRuleWeight(k, i));
            }
        }
        return all;
    }();
    // m is not checked here; the caller's loop keeps it within 1..KernelCount.
    return kernels[m - 1];
}

// The designed coefficient pairs: smoothing half (relative positions -h..0)
// and derivative half (-h..-1), outermost first. Literal data.
const double kPair1Smooth[] = {0.2414664786845786, 0.5170670426308427};
// A derivative half has no centre weight, so it is one entry shorter than the smoothing half of
// its pair, here 1 against 2.
const double kPair1Deriv[] = {-1.0};
const double kPair2Smooth[] = {0.07643372903997477, 0.2459482413544997, 0.3552360592110509};
const double kPair2Deriv[] = {-0.11415955055142374, -0.21785361405627462};
const double kPair3Smooth[] = {-0.02804428204546297, 0.03028955959615817, 0.2772727187358546,
                               0.4409640074269006};
const double kPair3Deriv[] = {-0.03265397130108741, -0.1279097399183901, -0.188629684235235};
const double kPair4Smooth[] = {-0.001020583211958321, -0.02798533553257036, 0.03036899049309939,
                               0.2777570425304804, 0.4417597714418978};
const double kPair4Deriv[] = {-0.01775634432726805, -0.04225413402451578, -0.1101237105910642,
                              -0.1228861738793279};
const double kPair5Smooth[] = {0.00974820883843626,   -0.0002996982833379675,
                               0.0005154298335647026, 0.0868262625505117,
                               0.2415067859672776,    0.3234060221870954};
const double kPair5Deriv[] = {-0.00946952293326303, -0.01884636787012094, -0.05200288217427338,
                              -0.0956846742720748, -0.0855183701497715};
const double kPair6Smooth[] = {-0.003170284218294627, 0.004558643245254477,
                               0.01101386702087589,   -0.0002290559621792952,
                               0.006743308883418318,  0.0930582821440243,
                               0.2346099791450007,    0.3068305194838006};
const double kPair6Deriv[] = {-0.003001342928611671, -0.01203813254366804, -0.02292021127334578,
                              -0.03218293255933155,  -0.035827468880973,   -0.03113539905656568,
                              -0.01814759762836583};
const double kPair7Smooth[] = {0.002711797263799341,  0.003618502054529169,  0.002496750010467399,
                               -0.0004043269655063294, -0.003078760197100364, -0.001944696211929324,
                               0.006550708742363702,  0.02484050560636891,   0.05219349078388541,
                               0.0848404298655481,    0.1160469258289479,    0.1386852033740749,
                               0.1468869396891023};
const double kPair7Deriv[] = {0.0003623789815496297, -0.0001025180926729797, -0.0004308239508368592,
                              -0.001308775647734409, -0.003638660406236512,  -0.00801378805988264,
                              -0.01417467468956651,  -0.02076574998040289,   -0.0256103478861782,
                              -0.02647546692483123,  -0.02202844343654901,   -0.01254457158410743};

// A view of one literal array with its length, so that halves of different sizes fit into one
// table. It owns nothing; the arrays have static lifetime.
struct Half
{
    const double* weights;
    int count;
};

// N is deduced from the array, so the count follows when a table gains or loses weights.
template <int N>
Half MakeHalf(const double (&weights)[N])
{
    return Half{weights, N};
}

// The order is what the accessors compute with: smoothing at even and derivative at odd indices,
// so pair 3 sits at 4 and 5. Too few entries would still compile and leave null views of count 0
// at the end.
const Half kHalves[2 * CTrelEvaluation::PairCount] = {
    MakeHalf(kPair1Smooth), MakeHalf(kPair1Deriv), MakeHalf(kPair2Smooth), MakeHalf(kPair2Deriv),
    MakeHalf(kPair3Smooth), MakeHalf(kPair3Deriv), MakeHalf(kPair4Smooth), MakeHalf(kPair4Deriv),
    MakeHalf(kPair5Smooth), MakeHalf(kPair5Deriv), MakeHalf(kPair6Smooth), MakeHalf(kPair6Deriv),
    MakeHalf(kPair7Smooth), MakeHalf(kPair7Deriv),
};

// Thrown as a plain const char*, so a handler for std::exception does not catch it.
const char* const kIndexText = "Index out of range. Make sure that you pass a one based index!";

}  // namespace

CTrelEvaluation::CTrelEvaluation() : HWFIL(0), ResampleFactor(1), SavitzkyGolayKernels(nullptr)
{
    for (COneBasedNumericArray<double>*& half : CoefficientPairs) {
        half = nullptr;
    }
    // The destructor does not run for a constructor that throws: release
    // what was built before handing the allocation failure on.
    try {
        BuildSavitzkyGolayKernels();
        BuildCoefficientPairs();
    } catch (...) {
        FreeCoefficientPairs();
        FreeSavitzkyGolayKernels();
        throw;
    }
}

CTrelEvaluation::~CTrelEvaluation()
{
    FreeCoefficientPairs();
    FreeSavitzkyGolayKernels();
}

void CTrelEvaluation::BuildSavitzkyGolayKernels()
{
    // Stored in the member at once, so that the clean-up can reach the list if a later allocation
    // throws.
    SavitzkyGolayKernels = new COneBasedArray<COneBasedNumericArray<double>*>();
    // All entries exist as null before the first kernel is built; a list filled only in part can
    // then be released by deleting every entry.
    SavitzkyGolayKernels->PadRight(KernelCount, nullptr);
    for (int m = 1; m <= KernelCount; ++m) {
        (*SavitzkyGolayKernels)[m] = new COneBasedNumericArray<double>(KernelWeights(m));
    }
}

void CTrelEvaluation::BuildCoefficientPairs()
{
    for (int k = 0; k < 2 * PairCount; ++k) {
        // The range constructor copies the weights, so the context frees its own array and never
        // the static one.
        CoefficientPairs[k] = new COneBasedNumericArray<double>(
            std::vector<double>(kHalves[k].weights, kHalves[k].weights + kHalves[k].count));
    }
}

void CTrelEvaluation::FreeCoefficientPairs()
{
    // The loop variable is a reference to the pointer, so the null is written into the member and
    // a second call does no harm.
    for (COneBasedNumericArray<double>*& half : CoefficientPairs) {
        delete half;
        half = nullptr;
    }
}

void CTrelEvaluation::FreeSavitzkyGolayKernels()
{
    // Null when allocating the list itself failed, or after an earlier release.
    if (SavitzkyGolayKernels == nullptr) {
        return;
    }
    // The kernels are freed before the list, which holds only pointers to them. The loop runs to
    // the list's own count, so it also suits a list whose padding failed.
    for (int m = 1; m <= SavitzkyGolayKernels->Count(); ++m) {
        delete (*SavitzkyGolayKernels)[m];
        (*SavitzkyGolayKernels)[m] = nullptr;
    }
    delete SavitzkyGolayKernels;
    SavitzkyGolayKernels = nullptr;
}

const COneBasedNumericArray<double>& CTrelEvaluation::Kernel(int m) const
{
    // Checked here so that a wrong half-width ends in the index text before the list is touched.
    if (m < 1 || m > KernelCount) {
        throw kIndexText;
    }
    return *(*SavitzkyGolayKernels)[m];
}

const COneBasedNumericArray<double>& CTrelEvaluation::SmoothingHalf(int pair) const
{
    if (pair < 1 || pair > PairCount) {
        throw kIndexText;
    }
    // Maps the one-based pair to the zero-based array: pairs 1 to 7 give 0, 2, ..., 12.
    return *CoefficientPairs[2 * (pair - 1)];
}

const COneBasedNumericArray<double>& CTrelEvaluation::DerivativeHalf(int pair) const
{
    if (pair < 1 || pair > PairCount) {
        throw kIndexText;
    }
    // The derivative half follows its smoothing half directly: pairs 1 to 7 give 1, 3, ..., 13.
    return *CoefficientPairs[2 * (pair - 1) + 1];
}
