// --lang through the whole program: word lists of many languages, shuffled, come back in
// the order and under the headings of that language's dictionaries; the tag's errors,
// the style file's language line, 8-bit code pages and threads.
#include <gtest/gtest.h>
#include <unicode/alphaindex.h>
#include <unicode/locid.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/test_support.h"

namespace idxfmt {
namespace {

using testing_support::run_in_process;
using testing_support::run_keys;
using testing_support::scratch_dir;
using testing_support::shown_index;
using testing_support::split_words;

struct word_list {
  const char* tag;
  const char* words;     // in dictionary order
  const char* headings;  // the group headings in order
};

// Each list is in the order that its language's own rules give; the comment before it
// names them. The lists hold the letters each language files on its own, the digraphs
// that are one letter, and words that differ only where the two rules disagree.
const word_list word_lists[] = {
    // Russian: the orthography rules (1956, § 10) and the academic dictionaries (Ozhegov,
    // the Russian spelling dictionary of the Academy) file ё with е: the words are ordered
    // as if written with е, under the one heading Е.
    {"ru", "ёж ежевика ёлка ель если есть ехать жук", "Е Ж"},
    // Ukrainian: the orthography of 2019, § 1, the alphabet А Б В Г Ґ Д Е Є Ж З И І Ї Й К
    // Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ь Ю Я, each letter its own place and heading.
    {"uk", "гора ґанок дім екран єнот жук зима ирій іній їжак йод кіт",
     "Г Ґ Д Е Є Ж З И І Ї Й К"},
    // Czech: ČSN 97 6030 (alphabetical order) and the Czech spelling rules: č, ř, š, ž and
    // ch are letters of their own (ch after h); á, é, í, ... sort with their base letter.
    {"cs", "bohdanečský bochánek cesta čaj dům hrad chata ibis rak řeka sova šum zima žena",
     "B C Č D H CH I R Ř S Š Z Ž"},
    // Slovak: STN 01 0181 and the Slovak spelling rules: č, š, ž and ch are letters of
    // their own (ch after h).
    {"sk", "cena čas hora chlieb sova šaty zub žena", "C Č H CH S Š Z Ž"},
    // Polish: the alphabet of the PWN spelling dictionary, 32 letters: ć after c, ł after
    // l, ó after o, ś after s, ź and ż after z.
    {"pl", "cebula ćma lato łąka oko ósmy sok śnieg zupa źródło żaba",
     "C Ć L Ł O Ó S Ś Z Ź Ż"},
    // Hungarian: the Hungarian spelling rules (12th edition, §§ 15-16): cs, dz, dzs, gy,
    // ly, ny, sz, ty, zs are single letters, ö and ü letters of their own, and a doubled
    // digraph such as ssz is read as sz + sz (aszalt < asszony < asztal).
    {"hu", "aszalt asszony asztal cukor csiga dal dzseki gólya gyár lap lyuk nap nyúl olaj öröm "
           "sas szél tó tyúk zab zsák",
     "A C CS D DZS G GY L LY N NY O Ö S SZ T TY Z ZS"},
    // Croatian and Serbian in Latin letters: the Croatian orthography (Institute of
    // Croatian Language) and Gaj's Latin alphabet: č ć dž đ lj nj š ž are letters of
    // their own, in the order c č ć d dž đ ... l lj ... n nj ... s š ... z ž.
    {"hr", "car čaj ćup dan džep đak lipa luk ljeto nos njiva sat šuma zec žaba",
     "C Č Ć D DŽ Đ L LJ N NJ S Š Z Ž"},
    {"sr-Latn", "car čaj ćup dan džep đak lipa luk ljeto nos njiva sat šuma zec žaba",
     "C Č Ć D DŽ Đ L LJ N NJ S Š Z Ž"},
    // Swedish: the Swedish Academy's word list (SAOL): ... x y z å ä ö.
    {"sv", "Sabuni zebra Åbyggeby ärlig öga", "S Z Å Ä Ö"},
    // Danish: the Danish Language Council's spelling dictionary: ... z æ ø å, and aa is
    // filed as å.
    {"da", "zebra ægte øl ål Aalborg", "Z Æ Ø Å"},
    // Turkish: the Turkish Language Association's spelling guide, 29 letters: a b c ç d
    // e f g ğ h ı i j k l m n o ö p r s ş t u ü v y z; dotless ı before i, whose capitals
    // are I and İ.
    {"tr", "cam çay dağ ılık ırmak iğne ilik okul ördek sabah şeker uzun üzüm",
     "C Ç D I İ O Ö S Ş U Ü"},
    // Spanish: the orthography of the Spanish Academies (2010): 27 letters, ñ after n;
    // ch and ll are filed under c and l (since 1994).
    {"es", "chico cosa llave lobo nación nube ñandú ñu oso", "C L N Ñ O"},
    // German, dictionary order (DIN 5007-1): ä, ö, ü as a, o, u, the plain word first.
    {"de", "Mueller Muller Müller Mulm", "M"},
    // German, telephone-book order (DIN 5007-2): ä, ö, ü as ae, oe, ue.
    {"de-u-co-phonebk", "Mueller Müller Muller Mulm", "M"},
    // Icelandic: the Árni Magnússon Institute's spelling dictionary, 32 letters: a á b d
    // ð e é f g h i í j k l m n o ó p r s t u ú v x y ý þ æ ö.
    {"is", "api ás bað baka dýr eldur él ýsa þak æfing öl", "A Á B D E É Ý Þ Æ Ö"},
    // Lithuanian: the Lithuanian alphabet (the State Commission of the Lithuanian
    // Language): c č ... s š ... z ž.
    {"lt", "cukrus čia sūris šuo zuikis žuvis", "C Č S Š Z Ž"},
    // Vietnamese: the 29 letters of chữ Quốc ngữ (Hoàng Phê's dictionary): a ă â b c d đ
    // e ê g h i k l m n o ô ơ p q r s t u ư v x y; tone marks count only between words
    // that are otherwise equal.
    {"vi", "an ăn ân bò da đi em êm ong ông ơn uống ưa", "A Ă Â B D Đ E Ê O Ô Ơ U Ư"},
};

shown_index run_language(const std::vector<std::string>& keys, const std::string& tag,
                         std::vector<std::string> extra = {}) {
  std::vector<std::string> options = {"-q", "-utf8", "--lang=" + tag};
  options.insert(options.end(), extra.begin(), extra.end());
  shown_index shown = run_keys(keys, options);
  EXPECT_EQ(shown.err, "");
  return shown;
}

TEST(LanguageRuns, ShuffledWordListsComeBackInTheLanguagesOrder) {
  std::mt19937 rng(25);
  for (const word_list& list : word_lists) {
    SCOPED_TRACE(list.tag);
    const std::vector<std::string> words = split_words(list.words);
    for (int round = 0; round < 2; ++round) {
      std::vector<std::string> shuffled = words;
      std::shuffle(shuffled.begin(), shuffled.end(), rng);
      const shown_index shown = run_language(shuffled, list.tag);
      EXPECT_EQ(shown.items, words);
      EXPECT_EQ(shown.headings, split_words(list.headings));
    }
  }
}

// Headings in lower case when the style asks for them (headings_flag negative): a
// digraph is written ch, and Turkish capital I is lower-case ı.
TEST(LanguageRuns, LowerCaseHeadingsFollowTheLanguage) {
  scratch_dir dir;
  dir.write("in.idx", "\\indexentry{chata}{1}\n\\indexentry{ılık}{2}\n\\indexentry{ilik}{3}\n");
  dir.write("low.yst", "headings_flag -1\nheading_prefix \"@\"\n");
  ASSERT_EQ(run_in_process({"-q", "-utf8", "--lang=cs", "-s", "low.yst", "in.idx"}).status, 0);
  EXPECT_NE(dir.read("in.ind").find("@ch\n"), std::string::npos) << dir.read("in.ind");
  ASSERT_EQ(run_in_process({"-q", "-utf8", "--lang=tr", "-s", "low.yst", "in.idx"}).status, 0);
  const std::string ind = dir.read("in.ind");
  EXPECT_NE(ind.find("@ı\n"), std::string::npos) << ind;
  EXPECT_NE(ind.find("@i\n"), std::string::npos) << ind;
}

// Symbols and numbers keep their groups and their order (numbers by value), also when
// the language is set; -g still puts numbers last. Keys of another script than the
// language's own are headed by their first letter.
TEST(LanguageRuns, SymbolsNumbersAndOtherScriptsKeepTheirGroups) {
  const std::vector<std::string> keys = {"*star", "12", "7", "čaj", "cena", "Москва", "мир"};
  std::vector<std::string> shuffled = {keys[4], keys[1], keys[5], keys[0], keys[3], keys[6], keys[2]};
  shown_index shown = run_language(shuffled, "cs");
  EXPECT_EQ(shown.items, split_words("*star 7 12 cena čaj мир Москва"));
  EXPECT_EQ(shown.headings, split_words("Symbols Numbers C Č М"));
  shown = run_language(shuffled, "cs", {"-g"});
  EXPECT_EQ(shown.items, split_words("*star cena čaj мир Москва 7 12"));
  EXPECT_EQ(shown.headings, split_words("Symbols C Č М Numbers"));
}

// Case: the language's collator orders keys that differ only in case (lower case
// first by default, upper case first with -u-kf-upper); -l still passes blanks over.
TEST(LanguageRuns, TagKeywordsAndLetterOrder) {
  EXPECT_EQ(run_language({"Åsa", "åsa"}, "sv").items, split_words("åsa Åsa"));
  EXPECT_EQ(run_language({"åsa", "Åsa"}, "sv-u-kf-upper").items, split_words("Åsa åsa"));
  // Without -l the blank comes before every letter; with it, "data base" is read as
  // "database", which comes after "datab".
  const std::vector<std::string> keys = {"datab", "data base", "datac"};
  EXPECT_EQ(run_language(keys, "en").items, (std::vector<std::string>{"data base", "datab", "datac"}));
  EXPECT_EQ(run_language(keys, "en", {"-l"}).items, (std::vector<std::string>{"datab", "data base", "datac"}));
}

// The tag: a malformed one and one whose language the collation data does not know stop
// the run with a message naming it, where the other option errors stop it; a tag known
// only through a fallback is used, and the transcript says as what.
TEST(LanguageRuns, TagErrorsAndFallbacks) {
  scratch_dir dir;
  dir.write("in.idx", "\\indexentry{a}{1}\n");
  struct bad_tag {
    const char* tag;
    const char* message;
  };
  const bad_tag bad[] = {{"cs_CZ", "Malformed language tag cs_CZ.\n"},
                         {"", "Malformed language tag .\n"},
                         {"12", "Malformed language tag 12.\n"},
                         {"xx", "Unknown language tag xx.\n"},
                         {"qq-Latn", "Unknown language tag qq-Latn.\n"}};
  for (const bad_tag& b : bad) {
    SCOPED_TRACE(b.tag);
    const auto result = run_in_process({std::string("--lang=") + b.tag, "-q", "in.idx"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), b.message);
    EXPECT_FALSE(dir.exists("in.ind"));
  }
  // The first error on the command line stops the run.
  EXPECT_EQ(run_in_process({"-x", "--lang=xx", "in.idx"}).err.substr(0, 20), "Unknown option -x.\nU");
  const auto fallback = run_in_process({"-q", "-utf8", "--lang=cs-CZ", "in.idx"});
  EXPECT_EQ(fallback.status, 0);
  EXPECT_NE(dir.read("in.ilg").find("Language cs-CZ is sorted and headed as cs.\n"), std::string::npos);
  ASSERT_EQ(run_in_process({"-q", "-utf8", "--lang=cs", "in.idx"}).status, 0);
  EXPECT_EQ(dir.read("in.ilg").find("Language "), std::string::npos);
}

// The style file's language line is used without --lang; --lang wins over it.
TEST(LanguageRuns, StyleLanguageLineAndTheOptionOverIt) {
  const std::vector<std::string> keys = {"hrad", "chata", "cesta"};
  shown_index shown = run_keys(keys, {"-q", "-utf8"}, "language \"cs\"\n");
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.items, split_words("cesta hrad chata"));
  shown = run_keys(keys, {"-q", "-utf8", "--lang=en"}, "language \"cs\"\n");
  EXPECT_EQ(shown.items, split_words("cesta chata hrad"));
  // A tag in the style file that cannot be used stops the run too.
  shown = run_keys(keys, {"-q", "-utf8"}, "language \"xx\"\n");
  EXPECT_EQ(shown.err.substr(0, shown.err.find('\n') + 1), "Unknown language tag xx.\n");
}

// The alphabet of every script among the keys is added to the language's, each as its
// usual language heads it, and keys without a bucket of their own keep their plain
// headings: whatever the language and the input order, no heading opens two groups.
TEST(LanguageRuns, NoHeadingOpensTwoGroups) {
  const struct {
    const char* tag;
    std::vector<std::string> keys;  // in index order
    std::vector<std::string> headings;
  } cases[] = {
      // ё is е with an accent in the general order: one group Е under the Cyrillic alphabet.
      {"en", {"ёa", "еb", "ёc"}, {"Е"}},
      {"cs", {"ёa", "еb", "ёc"}, {"Е"}},
      // þ comes after z in the general order, so it is filed under Z of the Latin alphabet,
      // and so are ʔ, ʼ and ǂ.
      {"ru", {"tree", "zoo", "þorn"}, {"T", "Z"}},
      {"en", {"ʔa", "ʼn", "ǂx"}, {"Z"}},
      // Russian and Greek put their own script first.
      {"ru", {"ёлка", "ель", "apple", "Ärger", "Zahl"}, {"Е", "A", "Z"}},
      {"el", {"άλφα", "βήτα", "Ωmega", "alpha"}, {"Α", "Β", "Ω", "A"}},
      {"ja", {"API", "xml", "あい", "かき", "カタカナ", "漢字"}, {"A", "X", "あ", "か", "漢"}},
      // A blank-led key and one led by a digit of another script come before the letters,
      // a key in Yi (a script without an alphabet) after them; each has its plain heading.
      {"sv", {" blank", "٣abc", "zebra", "åsa", "ꆈꌠ"}, {" ", "٣", "Z", "Å", "ꆈ"}},
  };
  std::mt19937 rng(34);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    for (int round = 0; round < 3; ++round) {
      std::vector<std::string> shuffled = c.keys;
      std::shuffle(shuffled.begin(), shuffled.end(), rng);
      const shown_index shown = run_language(shuffled, c.tag);
      EXPECT_EQ(shown.items, c.keys);
      EXPECT_EQ(shown.headings, c.headings);
    }
  }
  // A mixed list under many languages: the headings are whatever each language gives,
  // but none occurs twice.
  const std::vector<std::string> mixed = {
      "ёa", "еb", "ёc", "þorn", "tree", "zoo", "ʔa", "ʼn", "ǂx", "Ärger", "apple", "åsa",
      "čaj", "cesta", "chata", "ılık", "ilik", "άλφα", "αβγ", "Ωmega", "ꆈꌠ", "ꆈa", "あい",
      "カタカナ", "가나", "漢字", "中国", "١٢x", "אבא", "ספר", "ბარი", "Հայ", " blank",
      "\u00A0x"};
  for (const char* tag : {"en", "ru", "cs", "sv", "tr", "el", "ja", "ko", "zh", "zh-Hant", "de-u-co-phonebk"}) {
    SCOPED_TRACE(tag);
    std::vector<std::string> shuffled = mixed;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const shown_index shown = run_language(shuffled, tag);
    EXPECT_EQ(shown.items.size(), mixed.size());
    const std::set<std::string> distinct(shown.headings.begin(), shown.headings.end());
    EXPECT_EQ(distinct.size(), shown.headings.size()) << testing::PrintToString(shown.headings);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    EXPECT_EQ(run_language(shuffled, tag).items, shown.items);
  }
}

// Chinese (pinyin, with Latin keys under their letters, and strokes), Japanese and Korean
// come out as ICU's own alphabetic index files them: the buckets in order, the keys of
// each in its order. A bucket without a heading (Han characters without a reading in a
// Japanese index) is headed by each key's first character.
TEST(LanguageRuns, ChineseJapaneseKoreanAsTheAlphabeticIndex) {
  const struct {
    const char* tag;
    const char* words;
  } lists[] = {
      {"zh", "安全 北京 长城 大学 儿子 飞机 广州 海洋 机场 开心 老师 妈妈 男人 欧洲 朋友 钱包 人民 上海 "
             "天津 外国 西安 学生 中国 重庆 银行 足球 API Beijing xml zoo"},
      {"zh-CN", "安全 北京 中国 API xml"},
      {"zh-Hans", "安全 北京 中国 API xml"},
      {"zh-Hant", "臺灣 一 二 中 國家 學生 電腦 飛機 安全 人 API"},
      {"ja", "あい かき さくら たなか なまえ はな まつり やま らいめい わたし カタカナ がっこう API 漢字 東京"},
      {"ko", "가나 나비 다리 라면 마음 바다 사랑 아이 자동차 차 카메라 타조 파도 하늘 漢字 API"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.tag);
    const std::vector<std::string> words = split_words(list.words);
    // ICU's index of the language, with the Latin alphabet for the Latin keys.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(list.tag, status);
    icu::AlphabeticIndex index(locale, status);
    index.addLabels(icu::Locale("en"), status);
    for (const std::string& w : words) index.addRecord(icu::UnicodeString::fromUTF8(w), nullptr, status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::vector<std::string> headings, items;
    index.resetBucketIterator(status);
    while (index.nextBucket(status)) {
      if (index.getBucketRecordCount() == 0) continue;
      const bool labelled = index.getBucketLabelType() == U_ALPHAINDEX_NORMAL;
      if (labelled) {
        std::string label;
        headings.push_back(index.getBucketLabel().toUTF8String(label));
      }
      while (index.nextRecord(status)) {
        std::string item;
        index.getRecordName().toUTF8String(item);
        if (!labelled) headings.push_back(item.substr(0, 3));  // a CJK character's bytes
        items.push_back(item);
      }
    }
    std::vector<std::string> shuffled = words;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    const shown_index shown = run_language(shuffled, list.tag);
    EXPECT_EQ(shown.items, items);
    EXPECT_EQ(shown.headings, headings);
  }
}

// An 8-bit Russian index: CP1251 keys are read as the code page's letters, so that ё is
// filed with е, and the heading is written in CP1251.
TEST(LanguageRuns, Cp1251RussianFilesYoWithYe) {
  // ёж ежевика ёлка ель жук, in CP1251 (е E5, ё B8, ж E6, л EB, к EA, а E0, ь FC, в E2,
  // и E8, у F3).
  const std::vector<std::string> words = {"\xB8\xE6", "\xE5\xE6\xE5\xE2\xE8\xEA\xE0",
                                          "\xB8\xEB\xEA\xE0", "\xE5\xEB\xFC", "\xE6\xF3\xEA"};
  std::vector<std::string> shuffled = {words[3], words[0], words[4], words[2], words[1]};
  const shown_index shown = run_keys(shuffled, {"-q", "-win", "--lang=ru"});
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.items, words);
  EXPECT_EQ(shown.headings, (std::vector<std::string>{"\xC5", "\xC6"}));  // Е Ж
  // Without --lang, Ё is a letter of its own after Е.
  const shown_index plain = run_keys(shuffled, {"-q", "-win"});
  EXPECT_EQ(plain.headings, (std::vector<std::string>{"\xC5", "\xA8", "\xC6"}));  // Е Ё Ж
}

// A large --lang index on one thread and on several gives the same bytes, with keys of
// other scripts and keys without a bucket of their own among the language's.
TEST(LanguageRuns, ThreadsGiveTheSameIndex) {
  scratch_dir dir;
  std::vector<std::string> letters = split_words("a á c č d ď e é h ch i r ř s š z ž y ý ё е þ α あ ꆈ ٣");
  letters.push_back(" ");
  letters.push_back("\u00A0");
  std::mt19937 rng(7);
  std::string idx;
  for (int k = 0; k < 60000; ++k) {
    std::string key;
    const int length = 2 + static_cast<int>(rng() % 6);
    for (int j = 0; j < length; ++j) key += letters[rng() % letters.size()];
    if (rng() % 4 == 0) key += "!" + letters[rng() % letters.size()] + "x";
    idx += "\\indexentry{" + key + "}{" + std::to_string(1 + rng() % 500) + "}\n";
  }
  dir.write("big.idx", idx);
  dir.write("h.yst", "headings_flag 1\nheading_prefix \"@\"\n");
  ASSERT_EQ(run_in_process({"-q", "-utf8", "--lang=cs", "--threads=1", "-s", "h.yst", "-o", "one.ind",
                            "-t", "one.ilg", "big.idx"})
                .status,
            0);
  ASSERT_EQ(run_in_process({"-q", "-utf8", "--lang=cs", "--threads=4", "-s", "h.yst", "-o", "four.ind",
                            "-t", "four.ilg", "big.idx"})
                .status,
            0);
  EXPECT_EQ(dir.read("one.ind"), dir.read("four.ind"));
  // The same comparisons, whatever the threads.
  auto sorting_line = [&dir](const std::string& name) {
    const std::string ilg = dir.read(name);
    const std::size_t at = ilg.find("Sorting");
    return ilg.substr(at, ilg.find('\n', at) - at);
  };
  EXPECT_EQ(sorting_line("one.ilg"), sorting_line("four.ilg"));
  EXPECT_NE(dir.read("one.ind").find("\\item ch"), std::string::npos);
  std::vector<std::string> headings;
  for (const std::string& line : testing_support::split_lines(dir.read("one.ind"))) {
    if (!line.empty() && line[0] == '@') headings.push_back(line);
  }
  EXPECT_GT(headings.size(), 20u);
  EXPECT_EQ(std::set<std::string>(headings.begin(), headings.end()).size(), headings.size());
}

}  // namespace
}  // namespace idxfmt
