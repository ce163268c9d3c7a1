// Substances in index units and the look-ups by name that every step of the
// peak chain makes. GetSubSpecs itself is declared with the other chain steps
// in PeakChain.h.
#pragma once

#include "evaluation/pipeline/PeakChain.h"

// GetSubsProp's answer for a name that no substance has. It is no position:
// a one-based list reads -1 as its last element, so test for it before any
// element access.
const int SubstanceNotFound = -1;

// One-based position of the first substance whose name equals name ignoring
// case (only A-Z fold to a-z), else SubstanceNotFound; an unknown name also
// appends "Error in GetSubsProp. Name='<name>'" to debug, whatever the trace
// flags. A null list throws "COneBasedArray::Count() invalid pointer".
int GetSubsProp(TDebugList& debug, const TSubstanceList* substances, const char16_t* name);

// The substance GetSubsProp finds, or null for an unknown name (with its
// debug line).
const TSubstance* FindSubstance(TDebugList& debug, const TSubstanceList* substances,
                                const char16_t* name);

// The substance of a peak of the chain. Every such peak was recognised from
// this list, so an unknown name is an internal fault: it throws the plain text
// "SubstanceOfPeak() peak of an unknown substance" rather than reading another
// substance's settings.
const TSubstance& SubstanceOfPeak(TDebugList& debug, const TSubstanceList* substances,
                                  const TResult& peak);

// Whether the substance called name lists other among its fused ions
// (ignoring case). An unknown name lists nothing.
bool HasFusedIon(const TSubstanceList* substances, const char16_t* name, TDebugList& debug,
                 const char16_t* other);

// Whether a name of the substance's fused-ion list equals name ignoring case.
bool ListsFusedIon(const TSubstance& substance, const char16_t* name);
