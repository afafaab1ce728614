#pragma once
// The page texts of SETUPWZ (the store itself is the toolkit's TextStore).

#include <cstddef>
#include <string>
#include <vector>

#include "ui/text_store.h"

namespace tv::ui {
struct Toolkit;
}

namespace tv::setupwz {

// Reading past the last item (a fatal failure, error 62 at this place).
inline constexpr int kPlaceTextStore = 5101;

inline constexpr int kTextRecords = 33;

using ui::RecordPlacement;
using ui::TextStore;

// A store of the items that fails at kPlaceTextStore when read past its end.
inline TextStore MakeTextStore(std::vector<std::string> items) { return TextStore(std::move(items), kPlaceTextStore); }

// The program's own 33 records, in order.
std::vector<std::string> SetupwzTextItems();

// Clears the inside of the window, reads the next record and, when show is
// 1, prints its lines into the window (centred for column -1, which then
// reads 40). Any other show passes over the record.
RecordPlacement ShowTextRecord(ui::Toolkit& tk, int window, TextStore& store, int show);

// Clears the inside of the window, reads the next record and, when print is
// 1, hands each line (CR LF ended) to `out`; otherwise passes over it.
RecordPlacement PrintTextRecord(ui::Toolkit& tk, int window, TextStore& store, int print,
                                std::string& out);

}  // namespace tv::setupwz
