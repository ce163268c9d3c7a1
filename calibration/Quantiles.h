// The confidence level of the calibration library and the Student-t
// quantiles of its confidence half-widths.
//
// Each confidence level has a closed-form approximation of the two-sided
// Student-t quantile in the degrees of freedom nu:
//   t(nu) = c1 + c2/nu + c3/nu^2 + c4/nu^3 + c5/nu^4 + c6/nu^7.
// The levels are 68 (one sigma), 90, 95 and 99 percent; 68 after load.
#pragma once
#include <map>

#include "containers/OneBasedArray.h"

// The per-call table of coefficient rows and minimum degrees of freedom.
// Every method export builds one and hands it to its body.
class TQuantileTable {
public:
    TQuantileTable();   // fills the four rows
    ~TQuantileTable();  // releases them
    TQuantileTable(const TQuantileTable&) = delete;
    TQuantileTable& operator=(const TQuantileTable&) = delete;

    // Whether the level (percent) has a row.
    bool HasLevel(int level) const;
    // The confidence level in force when the table was built: one
    // calculation uses one level, even while another thread changes it.
    int Level() const { return m_level; }
    // The row c1..c6 of a level; a level without a row throws the
    // containers' index text.
    const COneBasedNumericArray<double>& Row(int level) const;

    // The least residual degrees of freedom (points - parameters) for which a
    // calibration variance is computed.
    int MinCalDof;
    // The least degrees of freedom (sample signals - 1) for which a sample
    // variance is computed.
    int MinSmplDof;

private:
    std::map<int, COneBasedNumericArray<double>> m_rows;
    int m_level;
};

// The quantile for nu degrees of freedom (positive, may be fractional) at the
// table's confidence level. Records nothing and throws nothing.
double GetTQuantile(double nu, const TQuantileTable& table);

// SetConvidenceLevel and GetConvidenceLevel are exports, declared in
// calibration/TrelCalibration.h.
