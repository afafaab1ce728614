#pragma once
// The program's texts, in the toolkit's TextStore. Display header
// "AABBCCDD": window row of the first line, column ("-1": centred), line
// count, row spacing. Output header "99..NN..NAME": NN lines for the file
// NAME.

#include <cstddef>
#include <string>
#include <vector>

#include "ui/text_store.h"

namespace tv::scripto {

using ui::RecordPlacement;
using ui::TextStore;

// A header whose AA is 99 starts an output record: CC lines for the file
// named from character 9 on.
inline constexpr int kOutputRecord = 99;
// Reading past the last item fails here.
inline constexpr int kPlaceStoreRead = 6101;

// The file name of an output header (character 9 on).
std::string OutputFileName(const std::string& header);

// This program's 13 records, in order.
TextStore ScriptoTextStore();

}  // namespace tv::scripto
