#pragma once
// The texts of the two output files, apart from writing them.

#include <string>

#include "line/config.h"
#include "setupwz/wizard.h"

namespace tv::setupwz {

inline constexpr int kPlaceWriteNotes = 5301;
inline constexpr int kPlacePrintNotes = 5302;
inline constexpr int kPlaceWritePrivateConfiguration = 5303;

// The configuration record the answers give.
Configuration ConfigurationOfAnswers(const WizardAnswers& answers);

// Reads the key record from the store and returns the file's 66 lines.
std::string PrivateConfigurationText(TextStore& store, const WizardAnswers& answers);

// Reads records 28-32 from the store (clearing the window each time) and
// returns the lines the answers call for.
std::string NotesText(WizardState& s);

// Writes the bytes to a temporary file beside `name` and renames it over
// `name`, so a failure leaves any old file whole. Failures throw DosError
// with `place`.
void ReplaceFile(Machine& m, const std::string& name, const std::string& bytes, int place);

}  // namespace tv::setupwz
