/*
 * Converts between numbers and BASIC text without shared state. Printing narrows to single
 * precision, lets snprintf round to seven digits, then lays digits and exponent out by hand.
 * Reading gathers the readable prefix into a token for from_chars and clamps the result.
 */
#include "platform/basic_numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tv {

std::string BasicNumberText(double value) {
  const float single = static_cast<float>(value);
  // Negative zero and NaN end here too, so the layout below can rely on a leading digit that is
  // not zero.
  if (single == 0.0f || !std::isfinite(single)) return " 0 ";
  // Seven significant digits and the decimal exponent of the first one.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6e", static_cast<double>(std::fabs(single)));
  std::string digits;
  const char* p = buffer;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits += *p;
  }
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());

  std::string body;
  if (exponent >= 0 && exponent < 7) {
    const int whole = exponent + 1;
    // Zeros dropped above come back for whole numbers: 1200 has digits 12 and exponent 3, so two
    // are added. 12.5 has 125 and exponent 1, and is split after two digits.
    if (count <= whole) {
      body = digits + std::string(static_cast<std::size_t>(whole - count), '0');
    } else {
      body = digits.substr(0, static_cast<std::size_t>(whole)) + "." + digits.substr(static_cast<std::size_t>(whole));
    }
  } else if (exponent < 0 && -exponent - 1 + count <= 7) {
    // 0.05 has digit 5 and exponent -2, giving .05. Zeros after the point count towards the limit
    // of seven, so 0.00000012 becomes 1.2E-07 instead.
    body = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    body = digits.substr(0, 1);
    if (count > 1) body += "." + digits.substr(1);
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    body += exp_text;
  }
  return std::string(single < 0 ? "-" : " ") + body + " ";
}

double BasicNumberValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // The readable part: digits with at most one point, then an exponent.
  std::string token;
  bool point = false;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      token += c;
      any_digit = true;
    } else if (c == '.' && !point) {
      token += c;
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return 0.0;
  bool negative_exponent = false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    // A D exponent is rewritten as e, the form from_chars accepts.
    std::string exp = "e";
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
      negative_exponent = text[j] == '-';
      exp += text[j];
      ++j;
    }
    const std::size_t digits_from = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') exp += text[j++];
    // An exponent letter without digits is dropped, so 5E+ reads as 5.
    if (j > digits_from) token += exp;
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  (void)end;
  // from_chars leaves value unchanged here, so the exponent's sign picks the limit: 1E400 gives
  // FLT_MAX, 1E-400 gives 0.
  if (ec == std::errc::result_out_of_range) {
    value = negative_exponent ? 0.0 : static_cast<double>(FLT_MAX);
  } else if (ec != std::errc()) {
    value = 0.0;
  }
  if (value > FLT_MAX) value = FLT_MAX;
  return negative ? -value : value;
}

int BasicRoundToInteger(double value) {
  if (!(value >= -32768.0)) return -32768;  // also NaN
  if (value > 32767.0) return 32767;
  // The range tests come first because casting an out-of-range double is undefined. In the default
  // rounding mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(value));
}

std::string BasicIntegerText(int value) { return (value < 0 ? "" : " ") + std::to_string(value); }

}  // namespace tv
