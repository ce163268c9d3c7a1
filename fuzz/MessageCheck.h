// The message records of a result against the message tables of its engine
// (testsupport/MessageTables.h): every number is one the engine can record,
// with the table's type and the table's number of parameters. The parameters
// are read back through a parameter catalogue (testsupport/ParameterCatalogue.h)
// that this process loads once, at the first check. The catalogue is
// process-wide: a target that loads catalogues of its own (InitMessages)
// restores it afterwards with RestoreParameterCatalogue, so that targets run
// one after the other in one process (the seed replay) still check counts.
#pragma once
#include <vector>

#include "common/TrelCommonDLL.h"

namespace trel::fuzz {

enum class Engine { Evaluation, Calibration };

// Loads the parameter catalogue unless this process has it already.
void UseParameterCatalogue();

// Loads the parameter catalogue again when this process had loaded it and a
// target has replaced it since; does nothing otherwise.
void RestoreParameterCatalogue();

// Ends the process unless every record is of the engine's tables. For the
// calibration engine also: the export handler's duplicate of a routine's
// error (20000 to 20003, 20005) carries no parameters, comes last and follows
// the routine's own record; an aborted result ends with an error record.
void RequireKnownMessages(const MessageText* messages, int count, Engine engine);

// The message numbers in order, read through the parameter catalogue.
std::vector<int> MessageNumbers(const MessageText* messages, int count);

}  // namespace trel::fuzz
