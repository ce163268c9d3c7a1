// Prints the native result of every evaluation case of a case file in the
// form the Java comparison test prints the Java results: the positions the
// bridge hands to Java zero-based (minus 1), the base line of a peak result
// one-based, as the bridge must pass them.
// Arguments: the case file, the message catalogue.
#include <iostream>
#include <sstream>

#include "DumpSupport.h"
#include "evaluation/api/TrelEvaluation.h"

namespace {

using namespace bridge_dump;

// The substance records as the bridge builds them from the Java objects: a
// null element is a default record, a null name or fused-ion text the empty
// text, a null or empty fused-ion array none, a null manual base all unset.
struct Substances {
    // Set by Eval from the count parameter; a null list is then treated as one with no records.
    bool isNull = false;
    // The four vectors run in parallel: index i is the same substance in each. The records point
    // into the other three, so the whole struct must stay alive and unchanged from Finish until
    // the native call returns.
    std::vector<TSubstance> records;
    std::vector<std::u16string> names;
    std::vector<std::vector<std::u16string>> fused;
    std::vector<std::vector<char16_t*>> fusedTables;
};

// Case lines are split at white space, so an empty text cannot be written as a word; "~" stands
// for it.
std::u16string Text(const std::string& word) {
    return word == "~" ? std::u16string() : trel::platform::Utf8ToUtf16(word);
}

// Adds one slot to each vector before looking at the parameter, so a null substance keeps its
// place as a default record and the indexes stay aligned. No pointers are stored yet; Finish does
// that.
void ReadSubstance(const Param& p, Substances& s) {
    const std::size_t i = s.records.size();
    s.records.emplace_back();
    s.names.emplace_back();
    s.fused.emplace_back();
    s.fusedTables.emplace_back();
    if (p.IsNull()) return;
    // The reference stays valid because nothing more is appended to records in this call.
    TSubstance& r = s.records[i];
    const auto& w = p.words;
    s.names[i] = Text(w.at(0));
    r.Umid = Number(w.at(1));
    r.Tol = Number(w.at(2));
    r.WMin = Number(w.at(3));
    r.WMax = Number(w.at(4));
    r.Ithr = Number(w.at(5));
    r.baseLineType = std::atoi(w.at(6).c_str());
    r.singleBase = w.at(7) == "1" ? 1 : 0;
    // Both marks leave the list empty, and Finish then sets no table. Otherwise the word is split
    // at commas: "a,~" gives two texts, the second one empty.
    if (w.at(8) != "-" && w.at(8) != "=") {
        std::stringstream list(w.at(8));
        for (std::string ion; std::getline(list, ion, ',');) s.fused[i].push_back(Text(ion));
    }
    // "-" leaves all four manual values and their flags as the default record has them.
    if (w.at(9) != "-") {
        std::stringstream list(w.at(9));
        std::vector<std::string> v;
        for (std::string item; std::getline(list, item, ',');) v.push_back(item);
        double* values[4] = {&r.manualStart, &r.manualEnd, &r.slope1, &r.slope2};
        int* flags[4] = {&r.startSet, &r.endSet, &r.slope1Set, &r.slope2Set};
        // Each value has its own flag, so a 0 that was given differs from a value left out. The
        // word "_,-0.5,_,_" sets only manualEnd to -0.5 and endSet to 1. Fewer than four items
        // make at() throw.
        for (int k = 0; k < 4; ++k) {
            if (v.at(k) != "_") {
                *values[k] = Number(v[k]);
                *flags[k] = 1;
            }
        }
    }
}

// Stores the pointers once all substances are read. Doing it earlier would leave dangling
// pointers: a growing vector moves its strings, and a short string keeps its characters inside the
// string object itself.
void Finish(Substances& s) {
    for (std::size_t i = 0; i < s.records.size(); ++i) {
        s.records[i].name = s.names[i].data();
        for (auto& ion : s.fused[i]) s.fusedTables[i].push_back(ion.data());
        // The table is complete before its address is taken, since push_back may move it.
        if (!s.fusedTables[i].empty()) {
            s.records[i].fusedIons = s.fusedTables[i].data();
            s.records[i].fusedIonCount = static_cast<int>(s.fusedTables[i].size());
        }
    }
}

std::string I(int v) { return std::to_string(v); }

// Writes one line per point with the bits of x and y; a null array writes none.
void PrintPoints(Printer& p, const char* what, const TPoint* points, int n) {
    for (int k = 0; points != nullptr && k < n; ++k) p.Line(std::string(what) + " " + Hex(points[k].x) + " " + Hex(points[k].y));
}

// Positions are reduced by 1 while heights, areas, modes and types are printed as they are: a
// peakXCoarse of 12 prints as 11. A new position field needs the same shift to agree with the Java
// side.
void PrintResult(Printer& p, const TResult& t) {
    p.Line("result " + Escape(t.substanceName));
    p.Line("coarse " + I(t.inflexionXFrontCoarse - 1) + " " + I(t.inflexionXRearCoarse - 1) + " " +
           I(t.peakXCoarse - 1) + " " + Hex(t.peakYCoarse));
    // The 1.0 is subtracted from the double before its bits are taken, so 12.5 prints as the bits
    // of 11.5, 4027000000000000.
    p.Line("fine " + Hex(t.inflexionXFrontFine - 1.0) + " " + Hex(t.inflexionXRearFine - 1.0) + " " +
           Hex(t.inflexionYFrontFine) + " " + Hex(t.inflexionYRearFine));
    p.Line("limits " + I(t.limitModeFront) + " " + I(t.limitModeRear) + " " + Hex(t.limitXFrontCoarse - 1.0) + " " +
           Hex(t.limitXRearCoarse - 1.0) + " " + Hex(t.limitYFrontCoarse) + " " + Hex(t.limitYRearCoarse));
    p.Line("baseline " + Hex(t.baseLine.startX) + " " + Hex(t.baseLine.endX));
    PrintPoints(p, "point", t.baseLine.functionPoints, t.baseLine.functionPointCount);
    p.Line("peak " + I(t.baseLineType) + " " + Hex(t.maxPeakX - 1.0) + " " + Hex(t.maxPeakY) + " " +
           Hex(t.peakHeight) + " " + Hex(t.peakArea) + " " + Hex(t.diffFirstDeriv));
}

// Nothing is shifted here: the x values are voltages, not positions in the curve.
void PrintOutput(Printer& p, const TOutput& o) {
    p.Line("output " + Escape(o.substanceName));
    p.Line("values " + Hex(o.baseStartVoltage) + " " + Hex(o.peakVoltage) + " " + Hex(o.baseEndVoltage) + " " +
           Hex(o.peakY) + " " + Hex(o.peakHeight) + " " + Hex(o.peakArea) + " " + Hex(o.diffFirstDeriv));
    PrintPoints(p, "opoint", o.baseLineFunctionPoints, o.baseLineFunctionPointCount);
}

// The line is written even without spikes, as the bare label. Spikes 5 and 9 print as "spikes 4
// 8".
void PrintSpikes(Printer& p, const int* spikes, int n) {
    std::string line = "spikes";
    for (int i = 0; spikes != nullptr && i < n; ++i) line += " " + I(spikes[i] - 1);
    p.Line(line);
}

// Reads the parameters with a running index because the number of substance parameters varies. The
// count is at index 4; with a count of 2 the substances are at 5 and 6 and the second curve at 7,
// with a null list the second curve is at 5. The reads must therefore stay in this order.
void Eval(const Case& c, Printer& p) {
    std::size_t k = 0;
    const int technique = Int(c.params.at(k++));
    const Array y = ToArray(c.params.at(k++));
    const double ustart = Double(c.params.at(k++));
    const double uend = Double(c.params.at(k++));
    Substances s;
    const Param& head = c.params.at(k++);
    s.isNull = head.IsNull();
    const int count = s.isNull ? 0 : Int(head);
    for (int i = 0; i < count; ++i) ReadSubstance(c.params.at(k++), s);
    // Must come after the loop and before DoEval, which receives the records with their pointers.
    Finish(s);
    const Array second = ToArray(c.params.at(k++));
    const int pre = Int(c.params.at(k++));
    const int options = Int(c.params.at(k++));
    const int trace = Int(c.params.at(k++));
    // The bridge passes the Java short sign-extended.
    DoEvalResult* r = DoEval(static_cast<short>(technique), y.Data(), y.Count(), ustart, uend,
                             s.records.empty() ? nullptr : s.records.data(), static_cast<int>(s.records.size()),
                             second.Data(), second.Count(), pre, options, trace);
    // All results come first and then all outputs, not in pairs; a null table prints nothing.
    for (int i = 0; r->GetResults() != nullptr && i < r->GetResultsNumber(); ++i) PrintResult(p, r->GetResults()[i]);
    for (int i = 0; r->GetOutputs() != nullptr && i < r->GetOutputsNumber(); ++i) PrintOutput(p, r->GetOutputs()[i]);
    p.Values("smoothed", r->GetSmoothedData(), r->GetSmoothedDataNumber());
    PrintSpikes(p, r->GetSpikes(), r->GetSpikesNumber());
    p.Messages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber());
    // Unlike in the calibration dumps, any value other than 0 counts as aborted, the line comes
    // after the messages, and the data above is printed in either case.
    p.Line("aborted " + I(r->HasAborted() != 0 ? 1 : 0));
    FreeDoEvalResult(&r);
}

// The parameters have fixed positions here. The output ends like that of Eval: smoothed values,
// spikes, messages, then the aborted line.
void Smooth(const Case& c, Printer& p) {
    const int technique = Int(c.params.at(0));
    const Array y = ToArray(c.params.at(1));
    const double ustep = Double(c.params.at(2));
    const Array second = ToArray(c.params.at(3));
    DoSmoothResult* r = DoSmooth(static_cast<short>(technique), y.Data(), y.Count(), ustep, second.Data(),
                                 second.Count(), Int(c.params.at(4)), Int(c.params.at(5)));
    p.Values("smoothed", r->GetDespikedSmoothedData(), r->GetDespikedSmoothedDataNumber());
    PrintSpikes(p, r->GetSpikes(), r->GetSpikesNumber());
    p.Messages(r->GetMessages(), r->GetMessagesNumber(), r->GetDebug(), r->GetDebugNumber());
    p.Line("aborted " + I(r->HasAborted() != 0 ? 1 : 0));
    FreeDoSmoothResult(&r);
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 for any failure and 0 when all cases were printed.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: evaluation_dump <cases> <catalogue>\n";
        return 2;
    }
    try {
        const std::u16string catalogue = trel::platform::Utf8ToUtf16(argv[2]);
        // Any return value other than 1 ends the program before a case is read.
        if (InitMessages(catalogue.c_str()) != 1) {
            std::cerr << "catalogue not loaded\n";
            return 1;
        }
        // The list that ReadCases returns lives until the loop ends, so the reference to each case
        // stays valid.
        for (const Case& c : ReadCases(argv[1])) {
            Printer p;
            if (c.method == "doEval") {
                Eval(c, p);
            } else if (c.method == "doSmooth") {
                Smooth(c, p);
            } else {
                // Cases before this one have already been written, so a caller has to check the
                // exit code and not just the output.
                std::cerr << "unknown method " << c.method << "\n";
                return 1;
            }
            // Written only after the handler has returned, so a case that throws leaves no partial
            // dump.
            std::cout << "case " << c.name << "\n" << p.Text();
        }
    } catch (const std::exception& e) {
        // Reached for an unreadable case file and for a case with missing parameters or words.
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
