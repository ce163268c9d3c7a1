/*
 * Gives the two-sided Student-t quantile for a number of degrees of freedom at the confidence
 * level in force. One atomic holds the level for the whole library; each table copies it when
 * built, and GetTQuantile reads the row of that copy, so a later change does not reach a
 * calculation under way. SetConvidenceLevel accepts a level only if the table has a row for it.
 */
#include "calibration/Quantiles.h"

#include <atomic>

#include "calibration/TrelCalibration.h"
#include "containers/Power.h"

namespace {

// The confidence level in percent; written only by SetConvidenceLevel. Atomic:
// a level set while another thread calculates is seen whole, old or new.
std::atomic<int> g_convidenceLevel{68};

}  // namespace

TQuantileTable::TQuantileTable()
    : MinCalDof(1), MinSmplDof(1), m_level(g_convidenceLevel.load(std::memory_order_relaxed)) {
    m_rows.emplace(68, COneBasedNumericArray<double>{1.000031142079355, 0.4997599066978184, 0.25284891274974763,
                                                     0.047259983751155886, 0.03641777922896417,
                                                     0.001091704985773091});
    m_rows.emplace(90, COneBasedNumericArray<double>{1.6449634527634638, 1.520912205933093, 1.4482423484333389,
                                                     0.8528123982428506, 0.7184107258755703, 0.12841038346231118});
    m_rows.emplace(95, COneBasedNumericArray<double>{1.9603977199071887, 2.3610596635857988, 2.931453798499647,
                                                     2.0577916563166596, 2.6534467152759387, 0.7420551827336006});
    m_rows.emplace(99, COneBasedNumericArray<double>{2.579771264506579, 4.813053381739836, 9.86316861781727,
                                                     7.287624842198198, 22.97103236448099, 16.142090693330353});
}

TQuantileTable::~TQuantileTable() = default;

bool TQuantileTable::HasLevel(int level) const { return m_rows.count(level) != 0; }

const COneBasedNumericArray<double>& TQuantileTable::Row(int level) const {
    const auto row = m_rows.find(level);
    // Throws a plain string literal, which a handler for std::exception does not catch.
    if (row == m_rows.end()) throw "Index out of range. Make sure that you pass a one based index!";
    return row->second;
}

// The reciprocal powers must stand in the order of the row's coefficients, hence the jump from 4
// to 7. At level 68 and nu = 1 each power is 1, so the result is the sum of the row, about 1.8374;
// for large nu it tends to c1, 1.00003.
double GetTQuantile(double nu, const TQuantileTable& table) {
    static constexpr int kPowers[] = {0, 1, 2, 3, 4, 7};
    COneBasedNumericArray<double> v;
    v.reserve(6);
    for (int k : kPowers) v.AppendTo(1.0 / PowerBySquaring(nu, static_cast<unsigned>(k)));
    return v.DotProduct(table.Row(table.Level()));
}

extern "C" bool SetConvidenceLevel(int level) {
    try {
        const TQuantileTable table;
        if (!table.HasLevel(level)) return false;
    } catch (...) {
        return false;  // out of memory: refused, the level stays
    }
    g_convidenceLevel.store(level, std::memory_order_relaxed);
    return true;
}

extern "C" int GetConvidenceLevel() { return g_convidenceLevel.load(std::memory_order_relaxed); }
