/*
 * Converts between UTF-16 and UTF-8 by hand, and neither direction can report an error. A UTF-8
 * byte that starts no valid sequence becomes U+FFFD, while half of a surrogate pair standing alone
 * is encoded like any other unit and decoded back unchanged. A name with such a half therefore
 * survives the way to UTF-8 and back.
 */
#include "platform/text_win32.h"

namespace {

bool isHigh(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool isTail(unsigned char c) { return (c & 0xC0) == 0x80; }

// Past U+FFFF a character takes two units: 0x1F600 less 0x10000 is 0xF600, which splits into
// 0xD83D and 0xDE00.
void putWide(std::wstring* out, unsigned code) {
  if (code < 0x10000) {
    out->push_back(static_cast<wchar_t>(code));
  } else {
    code -= 0x10000;
    out->push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
    out->push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
  }
}

}  // namespace

std::string utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned code = static_cast<unsigned>(text[i]) & 0xFFFF;
    // A high half joins only with a low half right after it, and ++i then skips that one. Alone,
    // it falls to the three-byte case: 0xD800 gives ED A0 80.
    if (isHigh(code) && i + 1 < text.size() && isLow(text[i + 1] & 0xFFFF)) {
      code = 0x10000 + ((code - 0xD800) << 10) + ((text[i + 1] & 0xFFFF) - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

std::wstring wideFromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Length 0 marks bytes that cannot begin a character: tails (0x80 to 0xBF), 0xC0 and 0xC1,
    // which could only begin overlong forms, and 0xF5 upwards, past U+10FFFF.
    std::size_t length = c < 0x80   ? 1
                         : c < 0xC2 ? 0
                         : c < 0xE0 ? 2
                         : c < 0xF0 ? 3
                         : c < 0xF5 ? 4
                                    : 0;
    unsigned code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    // A sequence cut off by the end of the text is invalid, which also keeps the loop below from
    // reading past it.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      unsigned char t = static_cast<unsigned char>(text[i + k]);
      valid = isTail(t);
      code = (code << 6) | (t & 0x3F);
    }
    // Overlong forms and values past U+10FFFF are no characters.
    if (valid &&
        ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))) {
      valid = false;
    }
    if (!valid) {
      out.push_back(static_cast<wchar_t>(0xFFFD));
      // Only one byte is skipped, so decoding resumes at the next one: a final E2 82 gives two
      // U+FFFD.
      ++i;
      continue;
    }
    putWide(&out, code);
    i += length;
  }
  return out;
}
