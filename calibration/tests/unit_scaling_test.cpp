// A result must not depend on the units the caller uses. Every calibration
// export runs on one data set of order 1, then with its "x" quantities
// (concentrations, and the volumes where a method has them) in units 10^k
// times smaller (k = -9 ... 9) and its signals in units 10^m times smaller
// (m = -6 ... 6). Each output must scale as its unit says (to 1e-10), R2
// stays, and the messages are the same numbers in the same order.
//
// The grid stays clear of the thresholds that are absolute by definition:
// the number text's zero rule near 1e-14 and the weight floor 1.5e-8 (the
// smallest signal is then 4e-7, the smallest Newton tolerance |y| 1e-8 of
// an inverted signal 2e-14).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"
#include "method_test_support.h"
#include "test_support.h"

namespace {

using Values = std::vector<double>;
using method_test::Count;
using method_test::Data;

// One output of a result and how it scales: as xUnit^xPower times
// signalUnit^signalPower.
struct Quantity {
    std::string name;
    int defined;
    double value;
    int xPower;
    int signalPower;
};

struct Outcome {
    int aborted = 0;
    std::vector<std::string> messages;  // "type:text"; the text is the number without a catalogue
    std::vector<Quantity> values;

    void Add(const std::string& name, double value, int xPower, int signalPower) {
        values.push_back({name, 1, value, xPower, signalPower});
    }
    void Add(const std::string& name, const DefinedDouble* d, int xPower, int signalPower) {
        values.push_back({name, d->defined, d->value, xPower, signalPower});
    }
    // An array whose element j scales as xUnit^xPowers[j] signalUnit^signalPower.
    void Add(const std::string& name, const double* v, int n, const std::vector<int>& xPowers, int signalPower) {
        Add(name + " count", n, 0, 0);
        for (int j = 0; j < n && j < static_cast<int>(xPowers.size()); ++j)
            Add(name + "[" + std::to_string(j) + "]", v[j], xPowers[j], signalPower);
    }
    template <class R>
    void Lists(const R* r) {
        aborted = aborted | r->HasAborted();
        messages.push_back(r->HasAborted() != 0 ? "aborted" : "completed");
        for (int i = 0; i < r->GetMessagesNumber(); ++i)
            messages.push_back(std::to_string(r->GetMessages()[i].type) + ":" +
                               calibration_test::Narrow(r->GetMessages()[i].text));
    }
};

std::string Joined(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& m : messages) text += "{" + m + "} ";
    return text;
}

// The powers of x of the export form [c0, c1, c2, c4] and of the basis of
// each model's parameters.
const std::vector<int> kFungPowers{0, -1, -2, -4};
std::vector<int> FitPowers(int model) {
    switch (model) {
        case 1: return {-1};
        case 2: return {0, -1};
        case 3: return {-1, -2};
        case 4: return {0, -1, -2};
        case 5: return {-1, -4};
        default: return {0, -1, -4};
    }
}

// Fit, varc and cov of a stored calibration: cov = (X'WX)^-1 scales as the
// inverse of the basis products, and with weights 1/y^2 (or the internal
// standard's ratio weights, which scale alike) as the squared signals; the
// residual variance unweighted as the squared signals.
template <class R>
void AddCalibration(Outcome& o, const R* r, int model, bool weighted) {
    const std::vector<int> powers = FitPowers(model);
    o.Add("Fit", r->GetFit(), r->GetFitNumber(), powers, 1);
    o.Add("Varc", r->GetVarc(), 0, r->GetVarc() == -1 ? 0 : (weighted ? 0 : 2));
    o.Add("Cov rows", r->GetCovRows(), 0, 0);
    for (int i = 0; i < r->GetCovRows() && i < static_cast<int>(powers.size()); ++i)
        for (int j = 0; j < r->GetCovColumns() && j < static_cast<int>(powers.size()); ++j)
            o.Add("Cov[" + std::to_string(i) + "][" + std::to_string(j) + "]", r->GetCov()[i][j],
                  powers[i] + powers[j], weighted ? 2 : 0);
}

// The outputs of the Result layout: Res and Std in the x unit, R2, and
// Fung in the signal unit to fungSignalPower.
template <class R>
void AddResult(Outcome& o, const R* r, int fungSignalPower) {
    o.Lists(r);
    o.Add("Res", r->GetRes(), 1, 0);
    o.Add("Std", r->GetStd(), 1, 0);
    o.Add("R2", r->GetR2(), 0, 0);
    o.Add("Fung", r->GetFung(), r->GetFungNumber(), kFungPowers, fungSignalPower);
}

// The outputs of the CalResult layout.
template <class R>
void AddCalResult(Outcome& o, const R* r, int model, int weighted, int fungSignalPower) {
    o.Lists(r);
    AddCalibration(o, r, model, weighted == 1);
    o.Add("R2", r->GetR2(), 0, 0);
    o.Add("Fung", r->GetFung(), r->GetFungNumber(), kFungPowers, fungSignalPower);
}

// The outputs of the SmplResult layout.
template <class R>
void AddSmplResult(Outcome& o, const R* r) {
    o.Lists(r);
    o.Add("Res", r->GetRes(), 1, 0);
    o.Add("Std", r->GetStd(), 1, 0);
}

Values Scaled(const Values& v, double unit) {
    Values out(v);
    for (double& e : out) e *= unit;
    return out;
}

// The units of one run: x (and volumes) in 10^k, signals in 10^m.
struct Units {
    int k;
    int m;
    double x() const { return std::pow(10.0, k); }
    double signal() const { return std::pow(10.0, m); }
};

// ---------------------------------------------------------------------------
// The data, of order 1.

// Calibration curve: a rising, slightly convex curve with a repeated standard.
const Values kX{0.5, 1, 1, 2, 3, 4, 5, 6};
const Values kY{1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70};
const Values kYm{8.52, 8.71, 8.60};

// Standard addition: vsmpl 10, cadd 100, a cell with c about 5.
const Values kYmeas{5.1, 13.5, 21.0, 26.8};
const Values kVadd{0, 1, 2, 3};

// LAT: blank about 1, sample and additions in a base volume.
const Values kYblank{1.02, 0.98};
const Values kYadd{3.0, 5.3, 7.7, 9.6};
const Values kLatVadd{0, 0.5, 1, 1.5};

// Internal standard: drifting reference signals.
const Values kI{0.81, 1.62, 1.55, 3.41, 5.02, 6.95, 8.31, 10.44};
const Values kIref{2.02, 2.10, 1.95, 2.21, 2.05, 2.30, 2.11, 2.19};
const Values kIsmpl{4.1, 4.3};
const Values kIsmplref{2.05, 2.12};

// Response curve: falling signals with two start readings, and a falling
// curve that bends down (negative curvature).
const Values kRcX{0, 0, 1, 2, 3, 4, 5};
const Values kRcI{10.1, 9.9, 9.1, 7.9, 7.0, 5.8, 5.1};
const Values kRcIbent{10.1, 9.9, 9.6, 8.9, 7.7, 6.1, 4.2};
const Values kRcSmpl{8.0, 8.2, 6.3, 5.8, 6.1};
// Sample readings that agree to 0.3 %: their variance (about 1e-4) is
// still a variance in a signal unit a million times larger.
const Values kRcSmplClose{8.0, 8.2, 6.30, 6.31, 6.32};

// Dilution titration: signals falling with the added volume.
const Values kDtVadd{0, 0, 1, 2, 3, 4, 5, 6, 7};
const Values kDtQcal{10.0, 10.1, 8.3, 6.6, 5.4, 4.2, 3.4, 2.5, 1.8};
const Values kDtQsmpl{8.0, 7.9, 6.3, 4.6, 3.5, 2.3, 1.5, 0.9, 0.4};

// ---------------------------------------------------------------------------
// One runner per export: the outcome at the given units.

using Runner = std::function<Outcome(Units, int model, int weighted)>;

Outcome RunCurve(Units u, int model, int weighted) {
    const Values ym = Scaled(kYm, u.signal()), x = Scaled(kX, u.x()), y = Scaled(kY, u.signal());
    method_test::CalibrationCurvePtr r(
        CalibrationCurve(Data(ym), Count(ym), Data(x), Count(x), Data(y), Count(y), model, weighted, 0));
    Outcome o;
    AddResult(o, r.get(), 1);
    return o;
}

method_test::CalibrationCurveCalPtr CurveCal(Units u, int model, int weighted) {
    const Values x = Scaled(kX, u.x()), y = Scaled(kY, u.signal());
    return method_test::CalibrationCurveCalPtr(
        CalibrationCurveCal(Data(x), Count(x), Data(y), Count(y), model, weighted, 0));
}

Outcome RunCurveCal(Units u, int model, int weighted) {
    const method_test::CalibrationCurveCalPtr r = CurveCal(u, model, weighted);
    Outcome o;
    AddCalResult(o, r.get(), model, weighted, 1);
    return o;
}

Outcome RunCurveSmpl(Units u, int model, int weighted) {
    const method_test::CalibrationCurveCalPtr cal = CurveCal(u, model, weighted);
    Outcome o;
    o.Lists(cal.get());
    if (cal->HasAborted() != 0) return o;
    const Values ym = Scaled(kYm, u.signal());
    method_test::CalibrationCurveSmplPtr r(CalibrationCurveSmpl(
        Data(ym), Count(ym), cal->GetFit(), cal->GetFitNumber(), cal->GetVarc(), cal->GetCov(), cal->GetCovRows(),
        cal->GetCovColumns(), Count(kX), model, weighted, 0));
    AddSmplResult(o, r.get());
    return o;
}

// Standard addition: the concentration of the standard and the volumes in
// the x unit, the signals in the signal unit.
Outcome RunStandardAddition(Units u, int, int weighted) {
    const Values y = Scaled(kYmeas, u.signal()), vadd = Scaled(kVadd, u.x());
    method_test::StandardAdditionPtr r(
        StandardAddition(Data(y), Count(y), 100 * u.x(), Data(vadd), Count(vadd), 10 * u.x(), weighted, 0));
    Outcome o;
    AddResult(o, r.get(), 1);
    return o;
}

// LAT: the concentration of the standard and the three volumes in the x unit.
Outcome RunLAT(Units u, int, int weighted) {
    const Values yb = Scaled(kYblank, u.signal()), ya = Scaled(kYadd, u.signal()), vadd = Scaled(kLatVadd, u.x());
    method_test::LATPtr r(LAT(Data(yb), Count(yb), Data(ya), Count(ya), Data(vadd), Count(vadd), 10 * u.x(),
                              10 * u.x(), 100 * u.x(), weighted, 0));
    Outcome o;
    AddResult(o, r.get(), 1);
    o.Add("XConc", r->GetXConc(), r->GetXConcNumber(), std::vector<int>(kYadd.size(), 1), 0);
    return o;
}

// Internal standard: the concentrations in the x unit, the analyte signals
// in the signal unit (so the ratios too); the reference signals and the
// reference concentration of the sample stay.
Outcome RunInternalStandard(Units u, int model, int weighted) {
    const Values Is = Scaled(kIsmpl, u.signal()), I = Scaled(kI, u.signal()), conc = Scaled(kX, u.x());
    method_test::InternalStandardPtr r(InternalStandard(Data(Is), Count(Is), Data(kIsmplref), Count(kIsmplref),
                                                        Data(I), Count(I), Data(kIref), Count(kIref), 1.5, Data(conc),
                                                        Count(conc), model, weighted, 0));
    Outcome o;
    AddResult(o, r.get(), 1);
    return o;
}

method_test::InternalStandardCalPtr InternalCal(Units u, int model, int weighted) {
    const Values I = Scaled(kI, u.signal()), conc = Scaled(kX, u.x());
    return method_test::InternalStandardCalPtr(InternalStandardCal(Data(I), Count(I), Data(kIref), Count(kIref),
                                                                   Data(conc), Count(conc), model, weighted, 0));
}

Outcome RunInternalStandardCal(Units u, int model, int weighted) {
    const method_test::InternalStandardCalPtr r = InternalCal(u, model, weighted);
    Outcome o;
    AddCalResult(o, r.get(), model, weighted, 1);
    return o;
}

Outcome RunInternalStandardSmpl(Units u, int model, int weighted) {
    const method_test::InternalStandardCalPtr cal = InternalCal(u, model, weighted);
    Outcome o;
    o.Lists(cal.get());
    if (cal->HasAborted() != 0) return o;
    const Values Is = Scaled(kIsmpl, u.signal());
    method_test::InternalStandardSmplPtr r(InternalStandardSmpl(
        Data(Is), Count(Is), Data(kIsmplref), Count(kIsmplref), 1.5, cal->GetFit(), cal->GetFitNumber(),
        cal->GetVarc(), cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(), Count(kI), model, weighted, 0));
    AddSmplResult(o, r.get());
    return o;
}

// Response curve: the concentrations in the x unit, every signal in the
// signal unit. Fung is relative to the start level, so without the signal
// unit. Both curves, with and without a cut.
struct ResponseData {
    const Values& Ical;
    const Values& Ismpl;
    double cutrel;
};
const ResponseData kResponseData[] = {
    {kRcI, kRcSmpl, 0}, {kRcI, kRcSmpl, 0.95}, {kRcIbent, kRcSmpl, 0}, {kRcI, kRcSmplClose, 0}};

Outcome RunResponseCurve(Units u, int model, int weighted) {
    Outcome o;
    for (const ResponseData& d : kResponseData) {
        const Values I = Scaled(d.Ical, u.signal()), S = Scaled(d.Ismpl, u.signal()), x = Scaled(kRcX, u.x());
        method_test::ResponseCurvePtr r(ResponseCurve(Data(I), Count(I), 2, Data(S), Count(S), 2, Data(x), Count(x),
                                                      d.cutrel, model, weighted, 0));
        AddResult(o, r.get(), 0);
    }
    return o;
}

method_test::ResponseCurveCalPtr ResponseCal(Units u, const ResponseData& d, int model, int weighted) {
    const Values I = Scaled(d.Ical, u.signal()), x = Scaled(kRcX, u.x());
    return method_test::ResponseCurveCalPtr(
        ResponseCurveCal(Data(I), Count(I), 2, Data(x), Count(x), d.cutrel, model, weighted, 0));
}

Outcome RunResponseCurveCal(Units u, int model, int weighted) {
    Outcome o;
    for (const ResponseData& d : kResponseData) {
        const method_test::ResponseCurveCalPtr r = ResponseCal(u, d, model, weighted);
        AddCalResult(o, r.get(), model, weighted, 0);
        o.Add("Normcal", r->GetNormcal(), 0, 1);
        o.Add("Lencal", r->GetLencal(), 0, 0);
    }
    return o;
}

Outcome RunResponseCurveSmpl(Units u, int model, int weighted) {
    Outcome o;
    for (const ResponseData& d : kResponseData) {
        const method_test::ResponseCurveCalPtr cal = ResponseCal(u, d, model, weighted);
        o.Lists(cal.get());
        if (cal->HasAborted() != 0) continue;
        const Values I = Scaled(d.Ical, u.signal()), S = Scaled(d.Ismpl, u.signal()), x = Scaled(kRcX, u.x());
        method_test::ResponseCurveSmplPtr r(ResponseCurveSmpl(
            Data(x), Count(x), cal->GetNormcal(), Data(I), Count(I), 2, Data(S), Count(S), 2, cal->GetLencal(),
            cal->GetFit(), cal->GetFitNumber(), cal->GetVarc(), cal->GetCov(), cal->GetCovRows(),
            cal->GetCovColumns(), model, weighted, 0));
        AddSmplResult(o, r.get());
    }
    return o;
}

// Dilution titration: the volumes and the concentration of the standard in
// the x unit, the signals in the signal unit. The fits run on the volume
// fraction and on signals relative to the first, so only Fung (a function of
// the volume) and the concentration carry a unit.
Outcome RunDilutionTitration(Units u, int model, int weighted) {
    const Values qc = Scaled(kDtQcal, u.signal()), qs = Scaled(kDtQsmpl, u.signal()), v = Scaled(kDtVadd, u.x());
    method_test::DilutionTitrationPtr r(DilutionTitration(Data(qc), Count(qc), Data(qs), Count(qs), Data(v), Count(v),
                                                          Data(v), Count(v), 0.9, 0.9, 0.5, 10 * u.x(), 12 * u.x(),
                                                          3 * u.x(), model, model, weighted, 0));
    Outcome o;
    o.Lists(r.get());
    o.Add("Res", r->GetRes(), 1, 0);
    o.Add("Std", r->GetStd(), 1, 0);
    o.Add("R2", r->GetR2(), 0, 0);
    o.Add("R2Sample", r->GetR2Sample(), 0, 0);
    o.Add("Fung", r->GetFung(), r->GetFungNumber(), kFungPowers, 0);
    o.Add("FungSample", r->GetFungSample(), r->GetFungSampleNumber(), kFungPowers, 0);
    return o;
}

method_test::DilutionTitrationCalPtr TitrationCal(Units u, int model, int weighted) {
    const Values q = Scaled(kDtQcal, u.signal()), v = Scaled(kDtVadd, u.x());
    return method_test::DilutionTitrationCalPtr(DilutionTitrationCal(Data(q), Count(q), Data(v), Count(v), 0.9, 0.5,
                                                                     3 * u.x(), 10 * u.x(), model, weighted, 0));
}

Outcome RunDilutionTitrationCal(Units u, int model, int weighted) {
    const method_test::DilutionTitrationCalPtr r = TitrationCal(u, model, weighted);
    Outcome o;
    o.Lists(r.get());
    o.Add("Vstd", r->GetVstd(), 0, 0);
    o.Add("Vstdvar", r->GetVstdvar(), 0, 0);
    o.Add("Lencal", r->GetLencal(), 0, 0);
    o.Add("R2", r->GetR2(), 0, 0);
    o.Add("Fung", r->GetFung(), r->GetFungNumber(), kFungPowers, 0);
    return o;
}

Outcome RunDilutionTitrationSmpl(Units u, int model, int weighted) {
    const method_test::DilutionTitrationCalPtr cal = TitrationCal(u, model, weighted);
    Outcome o;
    o.Lists(cal.get());
    if (cal->HasAborted() != 0) return o;
    const Values q = Scaled(kDtQsmpl, u.signal()), v = Scaled(kDtVadd, u.x());
    method_test::DilutionTitrationSmplPtr r(DilutionTitrationSmpl(Data(q), Count(q), Data(v), Count(v), 12 * u.x(),
                                                                  0.9, 0.5, cal->GetVstd(), cal->GetVstdvar(),
                                                                  3 * u.x(), cal->GetLencal(), model, weighted, 0));
    AddResult(o, r.get(), 0);
    return o;
}

struct Export {
    const char* name;
    Runner run;
    std::vector<int> models;
    bool storesAFit;  // a calibration step or the sample step after it: model 7 is refused (20005)
};

const std::vector<int> kAllModels{1, 2, 3, 4, 5, 6, 7};
const std::vector<int> kNoModel{0};

const Export kExports[] = {
    {"CalibrationCurve", RunCurve, kAllModels, false},
    {"CalibrationCurveCal", RunCurveCal, kAllModels, true},
    {"CalibrationCurveSmpl", RunCurveSmpl, kAllModels, true},
    {"StandardAddition", RunStandardAddition, kNoModel, false},
    {"LAT", RunLAT, kNoModel, false},
    {"InternalStandard", RunInternalStandard, kAllModels, false},
    {"InternalStandardCal", RunInternalStandardCal, kAllModels, true},
    {"InternalStandardSmpl", RunInternalStandardSmpl, kAllModels, true},
    {"ResponseCurve", RunResponseCurve, kAllModels, false},
    {"ResponseCurveCal", RunResponseCurveCal, kAllModels, true},
    {"ResponseCurveSmpl", RunResponseCurveSmpl, kAllModels, true},
    {"DilutionTitration", RunDilutionTitration, kAllModels, false},
    {"DilutionTitrationCal", RunDilutionTitrationCal, kAllModels, false},
    {"DilutionTitrationSmpl", RunDilutionTitrationSmpl, kAllModels, false},
};

void ExpectScaledLike(const Outcome& reference, const Outcome& got, Units u) {
    EXPECT_EQ(got.aborted, reference.aborted);
    EXPECT_EQ(got.messages, reference.messages);
    ASSERT_EQ(got.values.size(), reference.values.size());
    for (std::size_t i = 0; i < got.values.size(); ++i) {
        const Quantity& r = reference.values[i];
        const Quantity& g = got.values[i];
        SCOPED_TRACE(r.name);
        ASSERT_EQ(g.name, r.name);
        EXPECT_EQ(g.defined, r.defined);
        if (r.defined == 0 || g.defined == 0) continue;
        const double expected = r.value * std::pow(10.0, u.k * r.xPower + u.m * r.signalPower);
        EXPECT_NEAR(g.value, expected, 1e-10 * std::fabs(expected)) << "reference " << r.value;
    }
}

class UnitScaling : public method_test::MethodExports {};

TEST_F(UnitScaling, EveryExportScalesWithTheUnitsOfXAndOfTheSignals) {
    for (const Export& e : kExports) {
        for (int model : e.models) {
            for (int weighted : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << e.name << " model " << model << " weighted " << weighted);
                const Outcome reference = e.run({0, 0}, model, weighted);
                // The data are chosen so that the methods give results.
                EXPECT_EQ(reference.aborted, model == 7 && e.storesAFit ? 1 : 0) << Joined(reference.messages);
                for (int k : {-9, -6, -3, 0, 3, 6, 9}) {
                    for (int m : {-6, -3, 0, 3, 6}) {
                        SCOPED_TRACE(::testing::Message() << "x in 1e" << k << ", signals in 1e" << m);
                        ExpectScaledLike(reference, e.run({k, m}, model, weighted), {k, m});
                    }
                }
            }
        }
    }
}

// Data without sensitivity are refused by every method, with the same
// message in every unit: a flat calibration (equal ratios, equal response
// signals, a flat titration curve) with 20002 and its model's name, equal
// additions (dependent columns) with 20004, an added standard that adds
// nothing to the signal with 20002 and "lin".
TEST_F(UnitScaling, DataWithoutSensitivityAreRefusedInEveryUnit) {
    const std::string catalogue = m_dir.File("messages.txt");
    calibration_test::WriteCatalogue(catalogue, "20002;No result for model $PARAM1\r\n");
    ASSERT_EQ(InitMessages(calibration_test::Wide(catalogue).c_str()), 1);
    auto refused = [](const char* name) {
        return std::vector<std::string>{"aborted", std::string("1:No result for model ") + name,
                                        "1:No result for model $PARAM1"};
    };
    const std::vector<std::string> dependent{"aborted", "1:20004"};
    const Values equalRatios = Scaled(kIref, 2);
    const Values flatResponse(kRcX.size(), 8.0);
    const Values flatTitration(kDtVadd.size(), 10.0);
    const Values diluted{5, 50.0 / 11, 50.0 / 12, 50.0 / 13};  // 5 vsmpl / V: the standard adds nothing
    const Values blankOnly{1, 1, 1, 1};
    for (double x : {1e-9, 1.0, 1e9}) {
        for (double signal : {1e-6, 1.0, 1e6}) {
            SCOPED_TRACE(::testing::Message() << "x in " << x << ", signals in " << signal);
            const Values I = Scaled(equalRatios, signal), conc = Scaled(kX, x), Is = Scaled(kIsmpl, signal);
            const Values Irc = Scaled(flatResponse, signal), Src = Scaled(kRcSmpl, signal), xrc = Scaled(kRcX, x);
            const Values q = Scaled(flatTitration, signal), v = Scaled(kDtVadd, x);
            for (int model : {2, 4, 6}) {
                const char* name = model == 2 ? "\"lin\"" : (model == 4 ? "\"quadr\"" : "\"nlin\"");
                SCOPED_TRACE(name);
                Outcome o;
                o.Lists(method_test::InternalStandardPtr(
                            InternalStandard(Data(Is), Count(Is), Data(kIsmplref), Count(kIsmplref), Data(I), Count(I),
                                             Data(kIref), Count(kIref), 1.5, Data(conc), Count(conc), model, 0, 0))
                            .get());
                EXPECT_EQ(o.messages, refused(name)) << "InternalStandard";
                o = Outcome();
                o.Lists(method_test::InternalStandardCalPtr(InternalStandardCal(Data(I), Count(I), Data(kIref),
                                                                                Count(kIref), Data(conc), Count(conc),
                                                                                model, 0, 0))
                            .get());
                EXPECT_EQ(o.messages, refused(name)) << "InternalStandardCal";
                o = Outcome();
                o.Lists(method_test::ResponseCurvePtr(ResponseCurve(Data(Irc), Count(Irc), 2, Data(Src), Count(Src), 2,
                                                                    Data(xrc), Count(xrc), 0, model, 1, 0))
                            .get());
                EXPECT_EQ(o.messages, refused(name)) << "ResponseCurve";
                o = Outcome();
                o.Lists(method_test::ResponseCurveCalPtr(
                            ResponseCurveCal(Data(Irc), Count(Irc), 2, Data(xrc), Count(xrc), 0, model, 0, 0))
                            .get());
                EXPECT_EQ(o.messages, refused(name)) << "ResponseCurveCal";
                o = Outcome();
                o.Lists(method_test::DilutionTitrationCalPtr(DilutionTitrationCal(Data(q), Count(q), Data(v), Count(v),
                                                                                  0, 0.5, 3 * x, 10 * x, model, 1, 0))
                            .get());
                EXPECT_EQ(o.messages, refused(name)) << "DilutionTitrationCal";
            }
            const Values y = Scaled(kYmeas, signal), equal = Scaled({1, 1, 1, 1}, x), vadd = Scaled(kVadd, x);
            Outcome o;
            o.Lists(method_test::StandardAdditionPtr(
                        StandardAddition(Data(y), Count(y), 100 * x, Data(equal), Count(equal), 10 * x, 0, 0))
                        .get());
            EXPECT_EQ(o.messages, dependent) << "StandardAddition, equal additions";
            const Values yd = Scaled(diluted, signal);
            o = Outcome();
            o.Lists(method_test::StandardAdditionPtr(
                        StandardAddition(Data(yd), Count(yd), 100 * x, Data(vadd), Count(vadd), 10 * x, 1, 0))
                        .get());
            EXPECT_EQ(o.messages, refused("\"lin\"")) << "StandardAddition, no sensitivity";
            const Values yb = Scaled(kYblank, signal), ya = Scaled(kYadd, signal), lv = Scaled(kLatVadd, x);
            o = Outcome();
            o.Lists(method_test::LATPtr(LAT(Data(yb), Count(yb), Data(ya), Count(ya), Data(equal), Count(equal),
                                            10 * x, 10 * x, 100 * x, 0, 0))
                        .get());
            EXPECT_EQ(o.messages, dependent) << "LAT, equal additions";
            const Values flatBlank = Scaled(blankOnly, signal), flatAdd = Scaled(blankOnly, signal);
            o = Outcome();
            o.Lists(method_test::LATPtr(LAT(Data(flatBlank), Count(flatBlank), Data(flatAdd), Count(flatAdd),
                                            Data(lv), Count(lv), 10 * x, 10 * x, 100 * x, 1, 0))
                        .get());
            EXPECT_EQ(o.messages, refused("\"lin\"")) << "LAT, no sensitivity";
        }
    }
}

// The case: currents in amperes, concentrations in ng/L. The same
// calibration in µg/L gives Res 202.6 +- 12.7; in ng/L it must give the
// same concentration a thousand times larger, whatever the signal unit.
TEST_F(UnitScaling, AmperesOverNanogramsPerLitreGiveTheResultOfMicrogramsPerLitre) {
    const Values ym{2.0, 2.05};
    const Values x{100, 200, 300};
    const Values y{1.0, 2.1, 2.9};
    for (int model : {1, 2, 4}) {
        SCOPED_TRACE(model);
        method_test::CalibrationCurvePtr micro(
            CalibrationCurve(Data(ym), Count(ym), Data(x), Count(x), Data(y), Count(y), model, 0, 0));
        ASSERT_EQ(micro->HasAborted(), 0);
        if (model == 2) {
            // Closed form: slope 190 / 20000 = 0.0095, intercept 0.1.
            EXPECT_NEAR(micro->GetRes(), (2.025 - 0.1) / 0.0095, 1e-10);
            ASSERT_EQ(micro->GetStd()->defined, 1);
            EXPECT_NEAR(micro->GetStd()->value, 12.7, 0.05);
        }
        const Values ymA = Scaled(ym, 1e-9), xNano = Scaled(x, 1e3), yA = Scaled(y, 1e-9);
        method_test::CalibrationCurvePtr nano(
            CalibrationCurve(Data(ymA), Count(ymA), Data(xNano), Count(xNano), Data(yA), Count(yA), model, 0, 0));
        ASSERT_EQ(nano->HasAborted(), 0);
        EXPECT_NEAR(nano->GetRes(), 1e3 * micro->GetRes(), 1e-10 * 1e3 * micro->GetRes());
        ASSERT_EQ(nano->GetStd()->defined, micro->GetStd()->defined);
        if (micro->GetStd()->defined != 0) {
            EXPECT_NEAR(nano->GetStd()->value, 1e3 * micro->GetStd()->value, 1e-10 * 1e3 * micro->GetStd()->value);
        }
        EXPECT_NEAR(nano->GetR2()->value, micro->GetR2()->value, 1e-12);
    }
}

}  // namespace
