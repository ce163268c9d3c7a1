/*
 * Builds the text lines of the debug trace and writes out whole result and substance lists through
 * them. Numbers are joined into one comma-separated list that takes the place of the format's
 * marker, and the finished line is a new array that the caller owns. Adding a line to the debug
 * list hands that array over, and the dumps walk their lists by one-based index, one labelled line
 * per value or group of values.
 */
#include "evaluation/pipeline/DebugTrace.h"

#include "containers/BasicString.h"

using CWide = CBasicString<char16_t>;

char16_t* FormatTraceLine(const char16_t* format, std::initializer_list<double> values) {
    // Naming the vector type selects the overload below; passing the list on unchanged would call
    // this function again.
    return FormatTraceLine(format, std::vector<double>(values));
}

// The marker stands for the whole list, not for one value: "start,end= %s" with two values a and b
// becomes "start,end= a, b".
char16_t* FormatTraceLine(const char16_t* format, const std::vector<double>& values) {
    CWide list;
    bool first = true;
    for (double v : values) {
        // The separator goes before each value but the first, so none trails and an empty vector
        // leaves the list empty.
        if (!first) list += u", ";
        list += v;
        first = false;
    }
    CWide line(format);
    line.Replace(CWide(u"%s"), list);
    return line.CopyToNewArray();
}

// A null text yields a new empty array, so the result can be released with delete[] like any other
// copy.
char16_t* DuplicateText(const char16_t* text) {
    return trel::platform::WideCopyToNew(text != nullptr ? text : u"");
}

// Takes ownership of line even on failure: if the append throws, the array is released here and
// the caller must not delete it again.
void PushLine(TDebugList& debug, char16_t* line) {
    try {
        debug.push_back(line);
    } catch (...) {
        delete[] line;
        throw;
    }
}

void DumpResults(TDebugList& debug, const TResultList* list) {
    const int n = Checked(list).Count();
    for (int i = 1; i <= n; ++i) {
        const TResult& r = (*list)[i];
        TraceText(debug, u"Substance name:");
        TraceText(debug, r.substanceName);
        TraceLine(debug, u" inflexion x front coarse: %s", r.inflexionXFrontCoarse);
        TraceLine(debug, u" inflexion x rear coarse: %s", r.inflexionXRearCoarse);
        TraceLine(debug, u" inflexion x front fine: %s", r.inflexionXFrontFine);
        TraceLine(debug, u" inflexion x rear fine: %s", r.inflexionXRearFine);
        TraceLine(debug, u" inflexion y front fine: %s", r.inflexionYFrontFine);
        TraceLine(debug, u" inflexion y rear fine: %s", r.inflexionYRearFine);
        TraceLine(debug, u" peak x coarse: %s", r.peakXCoarse);
        TraceLine(debug, u" peak y coarse: %s", r.peakYCoarse);
        // Both values fill the single marker, front before rear.
        TraceLine(debug, u" limit mode (front, rear): %s", r.limitModeFront, r.limitModeRear);
        TraceLine(debug, u" limit x coarse (front, rear): %s", r.limitXFrontCoarse, r.limitXRearCoarse);
        TraceLine(debug, u" feet y coarse (y at xfront, xrear): %s", r.limitYFrontCoarse,
                  r.limitYRearCoarse);
        TraceLine(debug, u" base line type: %s", r.baseLineType);
        TraceLine(debug, u" peak max x adjusted for sloping base: %s", r.maxPeakX);
        TraceLine(debug, u" peak max y adjusted for sloping base: %s", r.maxPeakY);
        TraceLine(debug, u" peak height: %s", r.peakHeight);
        TraceLine(debug, u" peak area: %s", r.peakArea);
        TraceLine(debug, u" max-min of 1.derivative: %s", r.diffFirstDeriv);
    }
}

void DumpSubstances(TDebugList& debug, const TSubstanceList* list) {
    const int n = Checked(list).Count();
    for (int i = 1; i <= n; ++i) {
        const TSubstance& s = (*list)[i];
        TraceText(debug, u"Name");
        TraceText(debug, s.name);
        TraceLine(debug, u"Umid = %s", s.Umid);
        TraceLine(debug, u"Tol = %s", s.Tol);
        TraceLine(debug, u"WMin = %s", s.WMin);
        TraceLine(debug, u"WMax = %s", s.WMax);
        TraceLine(debug, u"Ithr = %s", s.Ithr);
        TraceLine(debug, u"base = %s", s.baseLineType);
        TraceLine(debug, u"singlebase = %s", s.singleBase);
        if (s.fusedIonCount > 0 && s.fusedIons != nullptr) {
            TraceText(debug, u"fused ions:");
            // Unlike the one-based lists, this plain array counts from zero.
            for (int k = 0; k < s.fusedIonCount; ++k) TraceText(debug, s.fusedIons[k]);
        }
    }
}
