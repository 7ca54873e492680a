#include "app/json_check.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace quarn {
namespace {

// The members of the top-level object that the page checks before it takes a text as its document,
// and what their values are, as far as it asks.
enum class Member { Diary, Profile, Train, Weights, Custom, Count, None = Count };
enum class Kind : unsigned char { Absent, Object, Array, Null, Other };
using Members = std::array<Kind, static_cast<std::size_t>(Member::Count)>;

constexpr std::array<std::string_view, static_cast<std::size_t>(Member::Count)> MEMBER_NAMES = {
    "diary", "profile", "train", "weights", "custom"};
constexpr std::size_t LONGEST_NAME = 7;

Member member_named(std::string_view name) {
  for (std::size_t i = 0; i < MEMBER_NAMES.size(); ++i)
    if (MEMBER_NAMES[i] == name) return static_cast<Member>(i);
  return Member::None;
}

int hex_value(unsigned char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A name as JSON.parse reads it, so that an escaped letter names the same member; `begin` and `end`
// enclose a string already checked, without its quotes.
Member member_named(const unsigned char* begin, const unsigned char* end) {
  char name[LONGEST_NAME];
  std::size_t size = 0;
  for (const unsigned char* p = begin; p != end; ++size) {
    if (size == LONGEST_NAME) return Member::None;
    unsigned c = *p++;
    if (c == '\\') {
      const unsigned char e = *p++;
      // The other escapes stand for a quote, slashes or control characters, which no name holds.
      if (e != 'u') return Member::None;
      c = 0;
      for (int i = 0; i < 4; ++i) c = c * 16 + static_cast<unsigned>(hex_value(*p++));
    }
    if (c >= 0x80) return Member::None;
    name[size] = static_cast<char>(c);
  }
  return member_named(std::string_view(name, size));
}

class Checker {
 public:
  // With `members`, the kinds of the top-level object's members the page checks go there; the last
  // of a name counts, as for JSON.parse.
  explicit Checker(std::string_view text, Members* members = nullptr)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()), members_(members) {}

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
          if (kind == '{' && !member_name(open.size() == 1)) return false;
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
          if (kind == '{' && !member_name(open.size() == 1)) return false;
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

  // `"name" :` of a member, leaving the position at its value; `top` for the top-level object's.
  bool member_name(bool top) {
    if (p_ == end_ || *p_ != '"') return false;
    const unsigned char* name = p_ + 1;
    if (!string()) return false;
    const unsigned char* name_end = p_ - 1;
    space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    space();
    // The value's first byte tells its kind; the value itself is checked next, as any other.
    if (members_ && top && p_ != end_) {
      const Member member = member_named(name, name_end);
      if (member != Member::None) (*members_)[static_cast<std::size_t>(member)] = kind_at(*p_);
    }
    return true;
  }

  static Kind kind_at(unsigned char c) {
    switch (c) {
      case '{': return Kind::Object;
      case '[': return Kind::Array;
      case 'n': return Kind::Null;
      default: return Kind::Other;
    }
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
  Members* members_;
};

bool object_or_null(Kind kind) { return kind == Kind::Absent || kind == Kind::Null || kind == Kind::Object; }
bool array_or_null(Kind kind) { return kind == Kind::Absent || kind == Kind::Null || kind == Kind::Array; }

}  // namespace

bool is_json(std::string_view text) { return Checker(text).run(); }

bool is_document(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || text[first] != '{') return false;
  Members members{};
  if (!Checker(text, &members).run()) return false;
  const auto kind = [&members](Member member) { return members[static_cast<std::size_t>(member)]; };
  return kind(Member::Diary) == Kind::Object && object_or_null(kind(Member::Profile)) &&
         object_or_null(kind(Member::Train)) && array_or_null(kind(Member::Weights)) &&
         array_or_null(kind(Member::Custom));
}

}  // namespace quarn
