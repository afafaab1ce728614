#include "scripto/text_store.h"

#include <cctype>

#include "platform/failure.h"

namespace tv::scripto {
namespace {
constexpr int kPlaceStoreRead = 6101;
}  // namespace

std::string ReadTextItem(TextStore& store) {
  if (store.next >= store.items.size()) {
    throw DosError(kInputPastEnd, kPlaceStoreRead, "the text store has no item " + std::to_string(store.next + 1));
  }
  return store.items[store.next++];
}

int HeaderField(const std::string& header, std::size_t first) {
  const std::string field = header.substr(std::min(first, header.size()), 2);
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  int sign = 1;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) {
    if (field[i] == '-') sign = -1;
    ++i;
  }
  int value = 0;
  while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) value = value * 10 + (field[i++] - '0');
  return sign * value;
}

RecordPlacement ParseRecordHeader(const std::string& header) {
  return {HeaderField(header, 0), HeaderField(header, 2), HeaderField(header, 4), HeaderField(header, 6)};
}

std::string OutputFileName(const std::string& header) { return header.size() > 8 ? header.substr(8) : ""; }

}  // namespace tv::scripto
