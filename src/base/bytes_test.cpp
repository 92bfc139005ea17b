// The byte primitives against their plain byte-by-byte meaning, at every length up to
// a few words and every alignment, with the bytes that matter at every place.
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace idxfmt {
namespace {

constexpr std::size_t max_length = 70;  // past four vectors and eight words
constexpr std::size_t alignments = 16;

// A buffer with room before and after the text, so that every alignment and every
// length can be placed in it.
struct text_buffer {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(alignments + max_length + 32, 'x');
  unsigned char* at(std::size_t align) { return bytes.data() + align; }
};

TEST(Bytes, LoadWordAndPartialWordReadBytesInOrder) {
  const unsigned char text[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  uint64_t expected = 0;
  std::memcpy(&expected, text + 1, 8);
  EXPECT_EQ(load_word(text + 1), expected);
  for (std::size_t n = 0; n < 8; ++n) {
    unsigned char padded[8] = {};
    std::memcpy(padded, text, n);
    uint64_t want;
    std::memcpy(&want, padded, 8);
    EXPECT_EQ(load_partial_word(text, n), want) << n;
  }
}

TEST(Bytes, ByteSumAddsEveryByte) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 2000; ++round) {
    uint64_t word = round == 0 ? ~uint64_t{0} : random();
    std::size_t want = 0;
    for (int k = 0; k < 8; ++k) want += (word >> (8 * k)) & 0xFF;
    EXPECT_EQ(byte_sum(word), want) << std::hex << word;
  }
}

TEST(Bytes, SameBytesFindsEveryDifferenceAtEveryLength) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string x(n, 'a');
    for (std::size_t k = 0; k < n; ++k) x[k] = static_cast<char>('a' + k % 26);
    std::string y = x;
    EXPECT_TRUE(same_bytes(x.data(), y.data(), n)) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::string z = x;
      z[at] = static_cast<char>(z[at] ^ 0x80);
      EXPECT_FALSE(same_bytes(x.data(), z.data(), n)) << n << " at " << at;
    }
  }
}

TEST(Bytes, CopyShortAndCopyBytesWriteExactlyTheText) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string from(n, ' ');
    for (std::size_t k = 0; k < n; ++k) from[k] = static_cast<char>('A' + k % 26);
    for (bool shortest : {true, false}) {
      if (shortest && n > 16) continue;
      std::string to(n + 8, '#');
      if (shortest) {
        copy_short(to.data() + 4, from.data(), n);
      } else {
        copy_bytes(to.data() + 4, from.data(), n);
      }
      EXPECT_EQ(to, "####" + from + "####") << n;
    }
  }
}

TEST(Bytes, Copy16BytesCopiesSixteen) {
  const char from[] = "0123456789abcdefXYZ";
  char to[20] = {};
  copy_16_bytes(to, from);
  EXPECT_EQ(std::string(to, 16), "0123456789abcdef");
  EXPECT_EQ(to[16], 0);
}

// The sets a text's roles make: the usual punctuation only (the vector path), and sets
// with a letter, a digit or a byte from 0x80 up (the byte-by-byte path).
std::vector<byte_set> sample_sets() {
  std::vector<byte_set> sets;
  byte_set roles;
  for (char c : {'\\', '"', '{', '}', '!', '@', '|', ' ', '\t', '\n', '\r'}) roles.add(c);
  sets.push_back(roles);
  for (unsigned char extra : {static_cast<unsigned char>('q'), static_cast<unsigned char>('7'),
                              static_cast<unsigned char>(0xD0), static_cast<unsigned char>('Z')}) {
    byte_set s = roles;
    s.add(extra);
    sets.push_back(s);
  }
  sets.emplace_back();  // the empty set
  return sets;
}

TEST(Bytes, ByteSetKnowsWhetherItSkipsAlphanumerics) {
  const std::vector<byte_set> sets = sample_sets();
  EXPECT_TRUE(sets[0].skips_alphanumerics());
  for (std::size_t k = 1; k + 1 < sets.size(); ++k) EXPECT_FALSE(sets[k].skips_alphanumerics()) << k;
  EXPECT_TRUE(sets.back().skips_alphanumerics());
  for (int c = 0; c < 256; ++c) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
    EXPECT_EQ(byte_set::alphanumeric(static_cast<unsigned char>(c)), alnum) << c;
  }
}

// Every set, length and alignment, with a member (or a byte that is no member but
// looks like one to the sixteen-byte test: punctuation) at every place.
TEST(Bytes, FindFirstAgreesWithTheByteLoopAtEveryLengthAndAlignment) {
  const unsigned char fillers[] = {'a', 'Z', '5', 0xC3, '#', ','};
  const unsigned char probes[] = {'!', '\\', '}', '\n', 'q', '7', 0xD0, 'Z', '#', 0xFF, 0};
  text_buffer buffer;
  for (const byte_set& set : sample_sets()) {
    for (std::size_t align = 0; align < alignments; ++align) {
      for (std::size_t n = 0; n <= max_length; ++n) {
        for (unsigned char filler : fillers) {
          unsigned char* text = buffer.at(align);
          std::memset(text, filler, n);
          ASSERT_EQ(find_first(text, text + n, set), find_first_bytewise(text, text + n, set));
          for (std::size_t at = 0; at < n; at += (n > 20 ? 3 : 1)) {
            for (unsigned char probe : probes) {
              text[at] = probe;
              if (at + 5 < n) text[at + 5] = probes[(at + probe) % std::size(probes)];
              const unsigned char* want = find_first_bytewise(text, text + n, set);
              ASSERT_EQ(find_first(text, text + n, set), want)
                  << "align " << align << " length " << n << " at " << at << " probe " << int{probe};
              std::memset(text, filler, n);
            }
          }
        }
      }
    }
  }
}

TEST(Bytes, FindFirstOnCharTexts) {
  byte_set s;
  s.add('|');
  const std::string text = "abcdefghijklmnopqrstuvwxyz|tail";
  EXPECT_EQ(find_first(text.data(), text.data() + text.size(), s), text.data() + 26);
  EXPECT_EQ(find_first(text.data(), text.data() + 26, s), text.data() + 26);
}

// The plain meanings of the prefix lengths.
std::size_t ascii_prefix_plain(const unsigned char* p, std::size_t n) {
  std::size_t k = 0;
  while (k < n && p[k] < 0x80) ++k;
  return k;
}
std::size_t high_prefix_plain(const unsigned char* p, std::size_t n) {
  std::size_t k = 0;
  while (k < n && p[k] >= 0x80) ++k;
  return k;
}
std::size_t two_byte_prefix_plain(const unsigned char* p, std::size_t n) {
  std::size_t k = 0;
  while (k + 2 <= n && p[k] >= 0xC2 && p[k] <= 0xDF && (p[k + 1] & 0xC0) == 0x80) k += 2;
  return k;
}
std::size_t cyrillic_leads_prefix_plain(const unsigned char* p, std::size_t n) {
  std::size_t k = 0;
  while (k < n && (p[k] < 0xC0 || p[k] == 0xD0 || p[k] == 0xD1)) ++k;
  return k;
}
std::size_t ascii_and_two_byte_prefix_plain(const unsigned char* p, std::size_t n) {
  std::size_t k = 0;
  while (k < n) {
    if (p[k] < 0x80) {
      ++k;
    } else if (k + 2 <= n && p[k] >= 0xC2 && p[k] <= 0xDF && (p[k + 1] & 0xC0) == 0x80) {
      k += 2;
    } else {
      break;
    }
  }
  return k;
}

TEST(Bytes, PrefixLengthsAgreeWithTheByteLoopAtEveryLengthAndAlignment) {
  text_buffer buffer;
  // Texts of one kind of byte, with one byte of another kind at every place.
  const unsigned char ascii_fill[] = {'a', 0x7F, 0};
  const unsigned char high_fill[] = {0x80, 0xFF, 0xD0};
  const unsigned char breakers[] = {'a', 0x7F, 0x80, 0xFF, 0xC1, 0xC2, 0xD1, 0xDF, 0xE0, 0xBF, 0};
  // Cyrillic letters between ASCII, so that letters begin at every place of a vector:
  // "xа яxЁ ..." with one byte of ASCII before every letter.
  const unsigned char mixed_fill[] = {'x', 0xD0, 0xB0, ' ', 0xD1, 0x8F, 'x', 0xD0, 0x81};
  for (std::size_t align = 0; align < alignments; ++align) {
    for (std::size_t n = 0; n <= max_length; ++n) {
      unsigned char* text = buffer.at(align);
      for (int kind = 0; kind < 4; ++kind) {
        for (std::size_t at = 0; at <= n; ++at) {
          for (unsigned char breaker : breakers) {
            for (std::size_t k = 0; k < n; ++k) {
              if (kind == 0) text[k] = ascii_fill[k % 3];
              if (kind == 1) text[k] = high_fill[k % 3];
              // Cyrillic and Latin-1 letters in UTF-8: Ð° Ã©.
              if (kind == 2) text[k] = k % 2 == 0 ? (k % 4 == 0 ? 0xD0 : 0xC3) : 0xB0 + k % 16;
              if (kind == 3) text[k] = mixed_fill[k % sizeof mixed_fill];
            }
            if (at < n) text[at] = breaker;
            ASSERT_EQ(ascii_prefix_length(text, text + n), ascii_prefix_plain(text, n))
                << "kind " << kind << " align " << align << " length " << n << " at " << at;
            ASSERT_EQ(high_prefix_length(text, text + n), high_prefix_plain(text, n))
                << "kind " << kind << " align " << align << " length " << n << " at " << at;
            ASSERT_EQ(two_byte_utf8_prefix_length(text, text + n), two_byte_prefix_plain(text, n))
                << "kind " << kind << " align " << align << " length " << n << " at " << at;
            ASSERT_EQ(cyrillic_leads_prefix_length(text, text + n), cyrillic_leads_prefix_plain(text, n))
                << "kind " << kind << " align " << align << " length " << n << " at " << at;
            ASSERT_EQ(ascii_and_two_byte_utf8_prefix_length(text, text + n),
                      ascii_and_two_byte_prefix_plain(text, n))
                << "kind " << kind << " align " << align << " length " << n << " at " << at;
          }
        }
      }
    }
  }
}

// A byte followed by one of a few others, against the byte loop: a backslash before each
// of the followers and before other bytes, at every place of texts of every length and
// alignment, with the byte after the text readable or not.
TEST(Bytes, FindByteFollowedByAgreesWithTheByteLoop) {
  text_buffer buffer;
  const unsigned char next[4] = {'c', 'C', 'I', '\''};
  auto plain = [&next](const unsigned char* b, const unsigned char* e, const unsigned char* readable) {
    for (const unsigned char* p = b; p != e; ++p) {
      if (*p == '\\' && p + 1 < readable &&
          (p[1] == next[0] || p[1] == next[1] || p[1] == next[2] || p[1] == next[3])) {
        return p;
      }
    }
    return e;
  };
  const unsigned char afters[] = {'c', 'I', '\'', 'x', '\\', 0xC3};
  for (std::size_t align = 0; align < alignments; ++align) {
    for (std::size_t n = 0; n <= max_length; ++n) {
      unsigned char* text = buffer.at(align);
      for (std::size_t at = 0; at <= n; ++at) {
        for (unsigned char after : afters) {
          // Backslashes before plain letters everywhere, and the one that may count at at.
          for (std::size_t k = 0; k < n + 2; ++k) text[k] = k % 5 == 0 ? '\\' : 'a' + k % 26;
          if (at < n) text[at] = '\\';
          text[at + 1] = after;
          for (std::size_t readable : {n, n + 1, n + 2}) {
            ASSERT_EQ(find_byte_followed_by(text, text + n, text + readable, '\\', next),
                      plain(text, text + n, text + readable))
                << "align " << align << " length " << n << " at " << at << " readable " << readable;
          }
        }
      }
    }
  }
}

// The shared start of two texts, against the byte loop: texts alike but for one byte at
// every place, at every length and alignment.
TEST(Bytes, SharedPrefixLengthAgreesWithTheByteLoop) {
  text_buffer first;
  text_buffer second;
  for (std::size_t align = 0; align < alignments; ++align) {
    for (std::size_t n = 0; n <= max_length; ++n) {
      unsigned char* x = first.at(align);
      unsigned char* y = second.at((align * 7) % alignments);
      for (std::size_t at = 0; at <= n; ++at) {
        for (std::size_t k = 0; k < n; ++k) x[k] = y[k] = static_cast<unsigned char>('a' + k % 26);
        if (at < n) y[at] = 0xD0;
        std::size_t plain = 0;
        while (plain < n && x[plain] == y[plain]) ++plain;
        ASSERT_EQ(shared_prefix_length(x, y, n), plain) << "align " << align << " length " << n << " at " << at;
      }
    }
  }
}

// The eight-byte test of Cyrillic text against its meaning byte by byte: every byte
// from 0xC0 up is 0xD0 or 0xD1. Every byte value at every place of words that are
// otherwise ASCII, continuation bytes or Cyrillic leads.
TEST(Bytes, OnlyCyrillicLeadsAgreesWithTheByteLoop) {
  auto plain = [](const unsigned char* b) {
    for (int k = 0; k < 8; ++k) {
      if (b[k] >= 0xC0 && b[k] != 0xD0 && b[k] != 0xD1) return false;
    }
    return true;
  };
  const unsigned char fills[][8] = {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'},
                                    {0xD0, 0xB0, 0xD1, 0x8F, 0xD0, 0x81, 0xD1, 0x91},
                                    {0xB0, 0xD0, 0xB1, 'x', 0x80, 0xBF, 0xD1, 0x7F}};
  for (const auto& fill : fills) {
    for (int at = 0; at < 8; ++at) {
      for (int value = 0; value < 256; ++value) {
        unsigned char word[8];
        std::memcpy(word, fill, 8);
        word[at] = static_cast<unsigned char>(value);
        ASSERT_EQ(only_cyrillic_leads(load_word(word)), plain(word)) << "at " << at << " value " << value;
      }
    }
  }
}

}  // namespace
}  // namespace idxfmt
