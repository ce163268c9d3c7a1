// Helpers of the tests of the model fit, the inversion, the sample step and
// the calibration-curve methods: the per-call lists of a body, the messages
// they collect, and tolerant comparison with reference values.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "calibration/CTrelException.h"
#include "calibration/Quantiles.h"
#include "common/MessageLists.h"
#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"
#include "platform/wide_text.h"
#include "testsupport/ThrownText.h"

namespace fit_test {

using Array = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;
using WideText = CBasicString<char16_t>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline std::string Utf8(const char16_t* text) {
    return text == nullptr ? std::string("<null>") : trel::platform::Utf16ToUtf8(text);
}
inline std::string Utf8(const std::u16string& text) { return trel::platform::Utf16ToUtf8(text); }

// |actual - expected| <= rel * scale, scale = max(|expected|, floor).
inline ::testing::AssertionResult Close(double actual, double expected, double rel, double floor = 0) {
    const double scale = std::max(std::fabs(expected), floor);
    if (std::fabs(actual - expected) <= rel * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << actual << " expected " << expected << " (rel " << rel
                                         << " of " << scale << ")";
}

// One message as a body recorded it.
struct Recorded {
    int type;
    int code;
    std::vector<std::string> params;
    bool operator==(const Recorded& o) const { return type == o.type && code == o.code && params == o.params; }
};
inline std::ostream& operator<<(std::ostream& os, const Recorded& r) {
    os << "{" << r.type << ", " << r.code;
    for (const std::string& p : r.params) os << ", '" << p << "'";
    return os << "}";
}

// The lists and the quantile table of one body call, released at the end.
class BodyCall {
public:
    BodyCall() = default;
    ~BodyCall() {
        MessageList* m = new MessageList(std::move(messages));
        ReleaseMessageVector(&m);
        DebugList* d = new DebugList(std::move(debug));
        ReleaseDebugVector(&d);
    }
    BodyCall(const BodyCall&) = delete;
    BodyCall& operator=(const BodyCall&) = delete;

    std::vector<Recorded> Messages() const {
        std::vector<Recorded> out;
        for (const MessageRecord* r : messages) {
            Recorded rec{r->type, r->code, {}};
            for (int i = 0; i < r->paramCount; ++i) rec.params.push_back(Utf8(r->params[i]));
            out.push_back(rec);
        }
        return out;
    }
    std::vector<std::string> DebugLines() const {
        std::vector<std::string> out;
        for (const char16_t* line : debug) out.push_back(Utf8(line));
        return out;
    }

    TQuantileTable table;
    MessageList messages;
    DebugList debug;
};

// The number of the CTrelException the call throws; -1 when it returns, -2
// for any other exception.
template <class F>
int ThrownNumber(F&& f) {
    try {
        f();
    } catch (const CTrelException& e) {
        return e.number;
    } catch (...) {
        return -2;
    }
    return -1;
}

using trel::testing::ThrownText;

inline Matrix MatrixOf(std::initializer_list<std::vector<double>> rows) {
    Matrix m;
    for (const std::vector<double>& row : rows) m.AppendTo(Array(row));
    return m;
}

inline std::vector<double> Values(const Array& a) { return std::vector<double>(a.begin(), a.end()); }

}  // namespace fit_test
