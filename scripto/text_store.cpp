/*
 * Cuts the file name from an output record's header: "99..10..TV.BAT" gives "TV.BAT".
 */
#include "scripto/text_store.h"

#include <cctype>

#include "platform/failure.h"

namespace tv::scripto {
std::string OutputFileName(const std::string& header) { return header.size() > 8 ? header.substr(8) : ""; }

}  // namespace tv::scripto
