// Savitzky-Golay pre-smoothing and the smoothing pass that also yields the
// first derivative, with the end handling that sets the context's HWFIL.
//
// Out slots: a routine stores its new array there only when it has finished
// reading its input, and releases what the slot held before. So the input
// may be the very array an out slot holds (smoothing a stage in place).
#pragma once

#include <cstdint>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "containers/OneBasedArray.h"
#include "evaluation/pipeline/EvaluationContext.h"

// Bit of the trace word that writes the lines of Smooth and its edge passes.
const int TraceSmooth = 0x2;

// Correlation of data (N values) with kernel (k values): a new array of
// N - k + 1 values, value j = sum over t of kernel[t] * data[j + t - 1]
// (empty when N < k). A null argument throws
// "COneBasedArray::UpperBound() invalid pointer".
COneBasedNumericArray<double>* Correlate(const COneBasedNumericArray<double>* data,
                                         const COneBasedNumericArray<double>* kernel);

// Kernel `level` of the context applied to data; near the ends each point gets
// the widest kernel that fits, the two outermost points at each end stay raw.
// level < 2, level > 40 or N < 2 level + 1 give a copy. out receives a new
// array of N values (its previous array is released).
void PreSmooth(CTrelEvaluation& context, int16_t level,
               const COneBasedNumericArray<double>* data,
               COneBasedNumericArray<double>*& out);

// As PreSmooth, but the front of the curve is smoothed with a kernel that
// widens half as fast (half-width floor((n - 1) / 2) at position n up to
// 2 level + 1). 2 level + 1 <= N < 3 level + 1 throws the container text
// "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range".
void PreSmoothTapered(CTrelEvaluation& context, int16_t level,
                      const COneBasedNumericArray<double>* data,
                      COneBasedNumericArray<double>*& out);

// Smoothed curve ds0 and first derivative ds1 (per index step) of data, both
// N values, with the coefficient pair chosen from the voltage step ustep.
// Sets context.HWFIL: positions HWFIL..N+1-HWFIL hold computed values, the
// ones outside copies of the outermost. The previous arrays of ds0 and ds1
// are released. When data is shorter than the main pair's kernel, records
// message 20017 (type 1) and leaves both slots as they were. A smoothed or
// derivative value that is not finite (overflow near the ends of the double
// range, or such a value in data) is refused (30000 naming the curve and the
// position, see FiniteChecks.h); both slots are then released and null.
void Smooth(CTrelEvaluation& context, const COneBasedNumericArray<double>* data,
            int traceFlags, COneBasedNumericArray<double>*& ds0,
            COneBasedNumericArray<double>*& ds1, std::vector<MessageRecord*>& messages,
            std::vector<char16_t*>& debug, double ustep);

// One edge stage of Smooth: the pair given by its two halves applied to the
// first and the last `window` data values; the results are put in front of
// and behind ds0 and ds1 (the joined arrays replace the old ones) and HWFIL
// is lowered (by 5 for window 19, else by 1).
void SmoothEdges(CTrelEvaluation& context, const COneBasedNumericArray<double>* data,
                 const COneBasedNumericArray<double>& smoothingHalf,
                 const COneBasedNumericArray<double>& derivativeHalf, int window,
                 int traceFlags, COneBasedNumericArray<double>*& ds0,
                 COneBasedNumericArray<double>*& ds1, std::vector<char16_t*>& debug);

// The full smoothing and derivative kernels of a pair correlated with data:
// two new arrays of N - 2h values (previous arrays in the slots released).
void SmoothPass(const COneBasedNumericArray<double>* data,
                const COneBasedNumericArray<double>& smoothingHalf,
                const COneBasedNumericArray<double>& derivativeHalf,
                COneBasedNumericArray<double>*& smoothed,
                COneBasedNumericArray<double>*& derivative);
