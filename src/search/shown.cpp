/*
 * Builds the printable copy in one pass, choosing by the byte at each position how many bytes to
 * take. From 0x80 on, the UTF-8 check decides: a valid sequence is taken whole, a stray byte
 * alone. No state outlives a call.
 */
#include "search/shown.h"

#include <cstddef>

namespace {

void appendEscaped(std::string& shown, unsigned char byte) {
  constexpr const char* HEX = "0123456789abcdef";
  shown.append("\\x");
  shown.push_back(HEX[byte >> 4]);
  shown.push_back(HEX[byte & 0xf]);
}

}  // namespace

std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // The overlong e0 80 80 and the surrogate ed a0 80 (U+D800) both fail on the second byte's
    // narrowed range.
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // Length is tested first, so a sequence cut off by the text's end gives 0 before byte(1) is
  // read.
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

std::string shownText(std::string_view text, char separator) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      appendEscaped(shown, c);
      ++i;
    } else if (c == '\\' && separator != '\\') {
      // A name's literal \x1b shows as \\x1b, distinct from an escape byte's \x1b.
      shown.append("\\\\");
      ++i;
    } else if (c < 0x80) {
      shown.push_back(static_cast<char>(c));
      ++i;
    } else if (std::size_t length = utf8SequenceAt(text, i); length == 0) {
      if (c <= 0x9f) {
        appendEscaped(shown, c);
      } else {
        shown.push_back(static_cast<char>(c));
      }
      // One byte only: after a stray e2, a following 1b is still examined and escaped.
      ++i;
    } else if (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // A valid sequence guarantees the second byte; U+009B becomes \xc2\x9b.
      appendEscaped(shown, c);
      appendEscaped(shown, static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  return shown;
}

std::string shownPath(std::string_view path, char separator) {
  return path.empty() ? std::string(1, separator) : shownText(path, separator);
}
