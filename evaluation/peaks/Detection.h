// Peak search on the first derivative: Detection (declared with the chain
// steps in PeakChain.h) scans ds1 for a maximum (front inflexion jdf)
// followed by a minimum (rear inflexion jdr) and asks Recognition which
// substance, if any, the pair belongs to.
#pragma once

#include "evaluation/pipeline/PeakChain.h"

// Estimates of the peak between jdf < jdr (w = jdr - jdf): centre
// (jdf + jdr) * 0.5, width w * 2.8, height |ds1[jdf] - ds1[jdr]| * 0.41 * w.
// out receives a new list with no record (w < 3, or no substance fits) or one
// record of the substance whose window, width range and height threshold all
// admit the peak and whose Umid lies nearest the centre (the earlier one on a
// tie). The record is zero apart from a copy of the name and the two indices
// (baseLineType 0 too). A null ds1 throws "COneBasedArray::At() invalid
// pointer", a null substance list "COneBasedArray::Count() invalid pointer".
void Recognition(const TSubstanceList* substances, const COneBasedNumericArray<double>* ds1,
                 int jdf, int jdr, int traceFlags, TResultList*& out, TDebugList& debug);
