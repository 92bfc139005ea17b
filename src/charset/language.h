// --lang: the order and the group headings of one language, from ICU's collation and
// alphabetic-index data. Keys become collation keys (byte strings that compare with
// memcmp as the language's dictionaries order the texts), and a key's group is its
// bucket in the language's alphabet (Č, CH, Å, DŽ, SZ, ...; Chinese pinyin letters or
// stroke counts), to which the alphabets of the other scripts among the keys are added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charset/code_page.h"

namespace idxfmt {

// Stops the run for an ICU call that failed with status (an ICU error code) while it
// did what: "Not enough core" where memory ran short, else a message naming ICU's error.
[[noreturn]] void stop_for_icu_error(int status, std::string_view what);

// A bucket of the language's alphabet: keys that sort before its first letter, the
// letters themselves, and keys of other scripts.
enum class bucket_kind : uint8_t { before_letters, letter, other_script };

class language_order {
 public:
  // The collation and alphabet of a BCP 47 language tag (cs, sv, sr-Latn,
  // de-u-co-phonebk, sv-u-kf-upper, ...). A malformed tag or one that names no language
  // ICU knows stops the run with a message naming it, and a hint at the tag meant when
  // one is near.
  explicit language_order(std::string_view tag);
  ~language_order();
  language_order(const language_order&) = delete;
  language_order& operator=(const language_order&) = delete;

  // The tag as given, and the language whose data is used, as a tag (cs for cs-CZ);
  // fallback is set when the two differ.
  const std::string& tag() const { return tag_; }
  const std::string& used() const { return used_; }
  bool fallback() const { return fallback_; }
  // The tag's language has no collation data of its own: the common Unicode order (as
  // for und) sorts and heads its keys.
  bool no_own_order() const { return no_own_order_; }

  // Makes the order ready for the run, once the command line is read: keys are in the
  // character set cp (an 8-bit set's bytes are its characters, UTF-8 its code points),
  // and with cyrillic_first (-z) Cyrillic is ordered before Latin unless the tag orders
  // the scripts itself. The alphabet is built here, with the collator's final settings.
  void prepare(code_page cp, bool cyrillic_first);

  // The scripts that the texts of letter keys are written in, as far as the alphabet
  // does not head them yet: each text's first character that belongs to a script counts.
  class script_survey {
   public:
    explicit script_survey(const language_order& order);
    void add(std::string_view text);

   private:
    friend class language_order;
    const language_order& order_;
    std::vector<int> covered_;
    std::vector<int> met_;
    bool latin_known_ = false;
  };
  // Adds to the alphabet the letters of every other script the survey met (Latin, Greek,
  // Cyrillic, kana, ...), each as the script's usual language heads it, so that the keys
  // of those scripts have buckets too. Called before any key_maker is made.
  void cover_scripts(const script_survey& survey);

  // One thread's tools for making keys; each thread that makes keys needs its own.
  class key_maker {
   public:
    explicit key_maker(const language_order& order);
    ~key_maker();
    key_maker(const key_maker&) = delete;
    key_maker& operator=(const key_maker&) = delete;
    // Appends the collation key of a text (its last byte is the only zero byte);
    // with pass_blanks, one blank of each pair of adjacent blanks (a lone blank
    // included) is left out first, as the letter order passes them.
    void append_key(std::string_view text, bool pass_blanks, std::string& out);
    // The bucket of the text whose key append_key made last, given that key.
    int bucket_of_last(std::string_view collation_key) const;

   private:
    const language_order& order_;
    void* collator_;  // this thread's clone of the collator
    std::vector<char16_t> text16_;
    std::vector<char16_t> passed_;
    const char16_t* last_ = nullptr;
    std::size_t last_length_ = 0;
  };

  bucket_kind kind(int bucket) const { return buckets_[static_cast<std::size_t>(bucket)].kind; }
  // A letter bucket whose heading the run's character set can write, in both cases: its
  // keys form one group under that heading.
  bool labelled(int bucket) const {
    const bucket_info& b = buckets_[static_cast<std::size_t>(bucket)];
    return b.kind == bucket_kind::letter && !b.upper.empty() && !b.lower.empty();
  }
  // The heading of a letter bucket, in upper or lower case, in the run's character
  // set; empty when that set cannot write it.
  const std::string& heading(int bucket, bool upper) const {
    const bucket_info& b = buckets_[static_cast<std::size_t>(bucket)];
    return upper ? b.upper : b.lower;
  }
  int bucket_count() const { return static_cast<int>(buckets_.size()); }

  // No letter bucket: keys grouped as without --lang (see sort/language_keys.h).
  static constexpr int32_t no_group = -1;

 private:
  struct bucket_info {
    bucket_kind kind;
    std::u16string label;
    std::string upper, lower;  // in the run's character set
    // The primary part of the label's collation key (letter buckets).
    std::string primary;
    // The next bucket is a letter bucket too, so this one ends where that one begins.
    bool ends_at_next = false;
  };
  void build_alphabet();
  void convert_headings();
  // The scripts (ICU script codes) whose letters head the alphabet's buckets.
  std::vector<int> label_scripts() const;

  std::string tag_;
  std::string used_;
  std::string locale_id_;
  bool fallback_ = false;
  bool no_own_order_ = false;
  // The locales whose alphabets head the keys of other scripts (en for Latin, ...).
  std::vector<std::string> other_scripts_;
  void* collator_ = nullptr;
  void* index_ = nullptr;  // the alphabet, immutable, safe to share between threads
  std::vector<bucket_info> buckets_;
  // Letter buckets are found from a key's primary weights alone.
  bool primary_search_ = false;
  std::vector<int> letter_buckets_;
  // The characters of an 8-bit set's bytes; empty under UTF-8.
  std::vector<char16_t> byte_chars_;
  code_page code_page_ = code_page::utf8;
};

}  // namespace idxfmt
