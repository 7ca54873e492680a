#include "app/json_check.hpp"

#include <cstdint>
#include <vector>

namespace quarn {
namespace {

class Checker {
 public:
  explicit Checker(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  // Iterative, so that deep nesting costs memory, not the stack.
  bool run() {
    std::vector<char> open;  // '{' or '[' for each container we are inside
    space();
    for (;;) {
      // A value is expected here.
      if (p_ == end_) return false;
      if (*p_ == '{' || *p_ == '[') {
        const char kind = static_cast<char>(*p_++);
        space();
        if (p_ != end_ && *p_ == (kind == '{' ? '}' : ']')) {
          ++p_;
        } else {
          open.push_back(kind);
          if (kind == '{' && !member_name()) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // After a value: a comma, the end of containers, or the end of the text.
      for (;;) {
        space();
        if (open.empty()) return p_ == end_;
        if (p_ == end_) return false;
        const char kind = open.back();
        if (*p_ == ',') {
          ++p_;
          space();
          if (kind == '{' && !member_name()) return false;
          break;
        }
        if (*p_ != (kind == '{' ? '}' : ']')) return false;
        ++p_;
        open.pop_back();
      }
    }
  }

 private:
  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  // `"name" :` of a member, leaving the position at its value.
  bool member_name() {
    if (p_ == end_ || *p_ != '"' || !string()) return false;
    space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    space();
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size()) return false;
    for (char c : word)
      if (*p_++ != static_cast<unsigned char>(c)) return false;
    return true;
  }

  bool scalar() {
    switch (*p_) {
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool digits() {
    const unsigned char* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  bool number() {
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    return true;
  }

  static bool hex(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

  // One UTF-8 sequence of two to four bytes, well-formed (no overlong forms, no surrogates).
  bool multibyte() {
    const unsigned char c = *p_;
    int extra;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - p_ <= extra) return false;
    ++p_;
    if (*p_ < low || *p_ > high) return false;
    for (int i = 0; i < extra; ++i, ++p_)
      if (i > 0 && (*p_ < 0x80 || *p_ > 0xBF)) return false;
    return true;
  }

  bool string() {
    ++p_;  // the opening quote
    for (;;) {
      if (p_ == end_) return false;
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++p_;
        if (p_ == end_) return false;
        const unsigned char e = *p_++;
        if (e == 'u') {
          if (end_ - p_ < 4) return false;
          for (int i = 0; i < 4; ++i)
            if (!hex(*p_++)) return false;
        } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
          return false;
        }
      } else if (c < 0x80) {
        ++p_;
      } else if (!multibyte()) {
        return false;
      }
    }
  }

  const unsigned char* p_;
  const unsigned char* end_;
};

}  // namespace

bool is_json(std::string_view text) { return Checker(text).run(); }

}  // namespace quarn
