#include "search/exclude.h"

#include <cstddef>

namespace {

// The same letter in the other case, for A to Z and a to z only.
unsigned char otherCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  return c;
}

void addByte(std::bitset<256>& set, unsigned char c) {
  set.set(c);
  set.set(otherCase(c));
}

// The byte at p[*at], or the one after it when that is a backslash; moves on.
unsigned char takeByte(std::string_view p, std::size_t* at) {
  if (p[*at] == '\\' && *at + 1 < p.size()) ++*at;
  return static_cast<unsigned char>(p[(*at)++]);
}

// Reads a set that begins after the `[` at p[*at - 1]; false, with nothing
// moved, when no `]` closes it. A range from high to low holds nothing.
bool readSet(std::string_view p, std::size_t* at, std::bitset<256>* set) {
  std::size_t i = *at;
  bool negated = i < p.size() && (p[i] == '!' || p[i] == '^');
  if (negated) ++i;
  std::bitset<256> bytes;
  for (bool first = true;; first = false) {
    if (i >= p.size()) return false;
    if (p[i] == ']' && !first) break;
    unsigned char low = takeByte(p, &i);
    unsigned char high = low;
    if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
      ++i;
      high = takeByte(p, &i);
    }
    for (unsigned b = low; b <= high; ++b) addByte(bytes, static_cast<unsigned char>(b));
  }
  if (negated) bytes.flip();
  *set = bytes;
  *at = i + 1;
  return true;
}

}  // namespace

ExcludePattern::ExcludePattern(std::string_view pattern) {
  std::size_t i = 0;
  while (i < pattern.size()) {
    Step step;
    char c = pattern[i];
    if (c == '*') {
      ++i;
      if (!steps_.empty() && steps_.back().star) continue;  // "**" is "*"
      step.star = true;
    } else if (c == '?') {
      ++i;
      step.bytes.set();
    } else if (c == '[') {
      ++i;
      if (!readSet(pattern, &i, &step.bytes)) addByte(step.bytes, '[');
    } else {
      addByte(step.bytes, takeByte(pattern, &i));
    }
    steps_.push_back(step);
  }
}

bool ExcludePattern::matches(std::string_view name) const {
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::size_t s = 0, n = 0;
  std::size_t starStep = NONE, starName = 0;
  while (n < name.size()) {
    if (s < steps_.size() && steps_[s].star) {
      starStep = s++;
      starName = n;
    } else if (s < steps_.size() && steps_[s].bytes[static_cast<unsigned char>(name[n])]) {
      ++s;
      ++n;
    } else if (starStep == NONE) {
      return false;
    } else {
      // The last star takes one byte more; nothing before it is tried again.
      s = starStep + 1;
      n = ++starName;
    }
  }
  while (s < steps_.size() && steps_[s].star) ++s;
  return s == steps_.size();
}

void Exclusions::addList(std::string_view list) {
  while (!list.empty()) {
    std::size_t cut = list.find(':');
    std::string_view item = list.substr(0, cut);
    if (!item.empty()) add(item);
    list.remove_prefix(cut == std::string_view::npos ? list.size() : cut + 1);
  }
}

bool Exclusions::excludes(std::string_view name) const {
  for (const ExcludePattern& p : patterns_) {
    if (p.matches(name)) return true;
  }
  return false;
}
