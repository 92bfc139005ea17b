// The letter order's walk over a key (-l): one blank is passed before each character
// the walk compares, so that "data base" and "database" meet the same characters. A
// second adjacent blank is compared like any character. The comparator, the prefixes
// and the ranks of the main keys' walks all step through a key by walk_step.
#pragma once

#include <cstddef>
#include <string_view>

namespace idxfmt {

// Where one step of the walk leaves a key: at its end without passing a blank, at its
// end by the blank just passed, or at a character to compare. Two keys that stop
// differently are ordered by the step (end, then end by a blank, then a character); two
// that end alike are left to the tie-break.
enum walk_stop : int { walk_end = 0, walk_end_by_blank = 1, walk_character = 2 };

// The step over a cursor with at_end(), at_blank() and pass_blank(): an element_cursor
// of a UTF-8 key, or byte_walk over a key of an 8-bit set.
template <class Cursor>
inline int walk_step(Cursor& c) {
  if (c.at_end()) return walk_end;
  if (!c.at_blank()) return walk_character;
  c.pass_blank();
  return c.at_end() ? walk_end_by_blank : walk_character;
}

// A key of an 8-bit set, one byte a character.
struct byte_walk {
  std::string_view text;
  std::size_t at = 0;
  bool at_end() const { return at == text.size(); }
  bool at_blank() const { return text[at] == ' '; }
  void pass_blank() { ++at; }
};

// One step of two walks at once: true, with the result in result, when either key has
// stopped at no character; tie() gives the result when both ended alike.
template <class Cursor, class Tie>
inline bool walks_stop(Cursor& a, Cursor& b, int& result, const Tie& tie) {
  const int sa = walk_step(a);
  const int sb = walk_step(b);
  if (sa == walk_character && sb == walk_character) return false;
  result = sa == sb ? tie() : (sa < sb ? -1 : 1);
  return true;
}

}  // namespace idxfmt
