// Public interface of libTrelCommonDLL.so: tolerant decimal comparison of
// doubles and numeric helpers, the message catalogue and the conversion of
// message and debug lists into caller-owned arrays, and file-version reports.
//
// Every export is a plain C function; the engines and bridges import them by
// name. Whatever an export allocates is released only through the matching
// Free... export of this library, never with the caller's own delete.
#pragma once
#include <vector>

// Relative includes: the installed copy below include/trel/ finds its
// neighbours the same way.
#include "../platform/export.h"

// A message as an engine collects it during one call. The engine allocates the
// record, its parameter array and each parameter text with new / new[] and
// releases them again (ReleaseMessageVector in common/MessageLists.h); this
// library only reads records.
struct MessageRecord {
    int type;             // 1 = error that aborts the calculation, 0 = warning
    int code;             // message number, the key into the catalogue
    char16_t** params;    // paramCount new[] texts (a null entry is the empty text)
    int paramCount;
};

// One message as a result carries it: the type of its record and the
// catalogue text with the parameters filled in (or the number in decimal).
struct MessageText {
    int type;
    char16_t* text;
};

// The four 16-bit parts of a file version, most significant first.
struct TVersionInfo {
    int major;
    int minor;
    int build;
    int bug;
};

namespace trel {
constexpr int kMessageWarning = 0;
constexpr int kMessageError = 1;
}  // namespace trel

extern "C" {

// ---- Tolerant comparison -------------------------------------------------
// a and b are compared by their 16-digit number texts cut to `digits`
// significant digits, with one unit of the last digit as tolerance; a value
// whose first-digit exponent is at most -digits equals zero. A negative digit
// count, or a non-finite operand, compares exactly.
TREL_EXPORT int AreEqual(double a, double b, int digits);
TREL_EXPORT int IsGreater(double a, double b, int digits);
TREL_EXPORT int IsSmaller(double a, double b, int digits);
TREL_EXPORT int IsGreaterOrEqual(double a, double b, int digits);
TREL_EXPORT int IsSmallerOrEqual(double a, double b, int digits);
// -1, 0 or 1: x against zero under the same rule.
TREL_EXPORT int Sign(double x, int digits);
// -1, 0 or 1 for two number texts; a null text is the empty text. Throws
// std::invalid_argument "Invalid Value. Double expected." for a text that is
// not of the form [-]d.ddd[e[+|-]ddd] (unless digits < 0, which reads both as
// doubles).
TREL_EXPORT int CompareDouble(const char16_t* a, const char16_t* b, int digits);

// ---- Numeric helpers -------------------------------------------------------
// Exact comparison; on equality (and for NaN) the second argument.
TREL_EXPORT double Min(double a, double b);
TREL_EXPORT double Max(double a, double b);
// The smallest / largest of v[0..n-1] at 15 digits; a tie keeps the earlier
// element. n < 1 or a null v gives NaN and reads nothing.
TREL_EXPORT double MinVal(const double* v, int n);
TREL_EXPORT double MaxVal(const double* v, int n);
// 1 when the sequence never falls (rises) by more than the 15-digit
// tolerance; fewer than two elements give 1.
TREL_EXPORT int LessEqual(const double* v, int n);
TREL_EXPORT int GreaterEqual(const double* v, int n);
// Nearest int; an exact half goes to the even neighbour. Saturates at the int
// range; NaN gives 0.
TREL_EXPORT int Round(double x);
// out[i] = sum over j of kernel[j] * list[i + j], i = 0..n-k. *out is a new
// block released with FreeCorrelatedData; returns *out. When the list is
// shorter than the kernel (or k < 1, n < 1, a null input) *out is null and
// *outCount 0.
TREL_EXPORT double* ListCorrelate(const double* kernel, int k, const double* list, int n,
                                  double** out, int* outCount);
// *out = new text of the number text of x; released with FreeString.
TREL_EXPORT void ToString(double x, char16_t** out);
// Release a block of ListCorrelate / a text of ToString and null the pointer;
// a null pointer (or one pointing at null) does nothing.
TREL_EXPORT void FreeCorrelatedData(double** p);
TREL_EXPORT void FreeString(char16_t** p);

// ---- Messages --------------------------------------------------------------
// Replaces the catalogue by the UTF-16 catalogue file at path. Returns 1 when
// a regular file with a byte-order mark was read, else 0 (the catalogue is
// then empty).
// Process-wide: one catalogue serves every engine and both bridges, and the
// last load wins. Safe to call while other threads calculate: a message
// composed meanwhile gets its text from the old or from the new catalogue,
// never from a half-loaded one.
TREL_EXPORT int InitMessages(const char16_t* path);
// One MessageText per record (null records are skipped), texts composed from
// the catalogue. An empty (or null) list gives *out = null, *count = 0.
// Returns 0; 1 when out or count is null (nothing written).
TREL_EXPORT int VectorToArrayMessage(const std::vector<MessageRecord*>* v, MessageText** out,
                                     int* count);
// New[] copies of the debug lines (a null line becomes the empty text).
TREL_EXPORT void VectorToArray(const std::vector<char16_t*>* v, char16_t*** out, int* count);
// true when any record has type 1.
TREL_EXPORT bool HasAborted(const std::vector<MessageRecord*>* v);
// Release the arrays built above and null the caller's pointer.
TREL_EXPORT void FreeMessages(MessageText** p, int count);
TREL_EXPORT void FreeDebugMessages(char16_t*** p, int count);

// ---- Versions --------------------------------------------------------------
// Reads the stamped file version of the loaded image whose base address is
// module. 0 on success; 1 on any failure, *out untouched.
TREL_EXPORT int GetModulVersion(const void* module, TVersionInfo* out);
// This library's own file version; 0, 0, 0, 0 when it cannot be read.
TREL_EXPORT void GetDllVersionInfo(int* major, int* minor, int* build, int* bug);

}  // extern "C"
