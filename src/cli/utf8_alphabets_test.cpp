// -utf8 through the whole program: word lists of many languages, shuffled, come back in
// dictionary order under the right headings; accents (the points of Hebrew and Arabic
// among them), case, symbols, and keys typed decomposed; the Cyrillic letters beyond the
// alphabets in Unicode's default order, as ICU's root collation gives it.
#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cli/test_support.h"

namespace idxfmt {
namespace {


using testing_support::shown_index;
using testing_support::split_words;

// Runs idxfmt -utf8 (and extra options) on the keys, in the order given, with headings
// in upper case.
shown_index run_keys(const std::vector<std::string>& keys, std::vector<std::string> extra = {}) {
  std::vector<std::string> options = {"-q", "-utf8"};
  options.insert(options.end(), extra.begin(), extra.end());
  shown_index shown = testing_support::run_keys(keys, options);
  EXPECT_EQ(shown.err, "");
  return shown;
}

std::vector<std::string> split(const std::string& words) { return split_words(words); }

struct word_list {
  const char* language;
  const char* words;     // in dictionary order
  const char* headings;  // the group headings in order
};

// Each list is in the order of its language's alphabet as its standard gives it:
// Russian (GOST 7.79 and the Russian orthography rules, 33 letters), Ukrainian (the
// Ukrainian orthography of 2019, section 1: 33 letters А Б В Г Ґ Д Е Є Ж З И І Ї Й К Л
// М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ь Ю Я), Belarusian (the Belarusian orthography rules of
// 2008: А Б В Г Д Е Ё Ж З І Й К Л М Н О П Р С Т У Ў Ф Х Ц Ч Ш Ы Ь Э Ю Я), Bulgarian
// (the Bulgarian orthographic dictionary: А Б В Г Д Е Ж З И Й К Л М Н О П Р С Т У Ф Х
// Ц Ч Ш Щ Ъ Ь Ю Я), Serbian (Vuk's alphabet, А Б В Г Д Ђ Е Ж З И Ј К Л Љ М Н Њ О П Р С
// Т Ћ У Ф Х Ц Ч Џ Ш) and Macedonian (the Macedonian alphabet of 1945: А Б В Г Д Ѓ Е Ж
// З Ѕ И Ј К Л Љ М Н Њ О П Р С Т Ќ У Ф Х Ц Ч Џ Ш). The words differ at a letter whose
// place that alphabet fixes.
//
// The Latin lists follow the rule that accented letters sort with their base letter:
// German as DIN 5007-1 (ä as a, ö as o, ü as u, ß as ss; the plain word first when the
// words are otherwise equal), French as its dictionaries (accents count only between
// otherwise equal words; œ as oe). Czech, Polish and Scandinavian dictionaries make
// some accented letters letters of their own (č after c, ł after l, å after z); their
// lists hold names whose order is the same under both rules.
//
// Hebrew and Arabic words are ordered by their letters; a pointed word (vowel points,
// dagesh, shadda) comes right after the same letters unpointed, as an accented Latin
// word after its plain twin.
//
// The Kazakh (А Ә Б В Г Ғ Д Е Ё Ж З И Й К Қ Л М Н Ң О Ө П Р С Т У Ұ Ү Ф Х Һ Ц Ч Ш Щ Ъ Ы
// І Ь Э Ю Я) and Bashkir (А Б В Г Ғ Д Ҙ Е Ё Ж З И Й К Ҡ Л М Н Ң О Ө П Р С Ҫ Т У Ү Ф Х Һ
// Ц Ч Ш Щ Ъ Ы Ь Э Ә Ю Я) lists are in Unicode's default order, which puts each letter
// beyond the Russian ones after the Russian letter it is made from, і after и as in
// Ukrainian, and ү before ұ (their dictionaries put і after ы, ұ before ү, and Bashkir
// ә after э); the test checks them against ICU's root collation.
const word_list word_lists[] = {
    {"Russian",
     "абрикос бабушка вода город дом ель жук зима игра йод кот лес мир нос окно парк река "
     "сад север съесть сын тигр утро фонарь хлеб цирк час шар щука эхо юг яблоко",
     "А Б В Г Д Е Ж З И Й К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Э Ю Я"},
    {"Ukrainian",
     "абетка батько вишня гора ґанок дім ера Європа жито зима ирій іній їжак йод кіт ліс мова "
     "ніч осінь пісня ріка сонце тато учень фарба хата цукор черешня шлях щастя юнак яблуко",
     "А Б В Г Ґ Д Е Є Ж З И І Ї Й К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ю Я"},
    {"Belarusian",
     "агонь бацька вада вось воўк вочы горад дуб ежа ёлка жыта зіма іней йод кот лес мова ноч "
     "опера поле рака сонца сыр тата фарба хата цукар чалавек шапка эха юнак ябалык",
     "А Б В Г Д Е Ё Ж З І Й К Л М Н О П Р С Т Ф Х Ц Ч Ш Э Ю Я"},
    {"Bulgarian",
     "ангел баба вода град дъжд езеро жаба зима игра йод котка лъв мост нощ око път река "
     "слънце трева ухо фар хляб цвят чаша шапка щастие ъгъл юг ябълка",
     "А Б В Г Д Е Ж З И Й К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ъ Ю Я"},
    {"Serbian",
     "ајвар брат вода град дан ђак езеро жена зец игла јагода кућа лав љубав мачка ноћ њива "
     "око пас рука сунце тата ћерка уво фудбал хлеб цвет чаша џеп шума",
     "А Б В Г Д Ђ Е Ж З И Ј К Л Љ М Н Њ О П Р С Т Ћ У Ф Х Ц Ч Џ Ш"},
    {"Macedonian",
     "арно баба вода град дом ѓавол езеро жена збор ѕвезда игра јас куќа леб љубов мајка "
     "нос њива око пат река сонце татко ќерка убав филм хартија цвет чаша џеб шума",
     "А Б В Г Д Ѓ Е Ж З Ѕ И Ј К Л Љ М Н Њ О П Р С Т Ќ У Ф Х Ц Ч Џ Ш"},
    {"German",
     "Abend Apfel Äpfel Arzt Bär Baum Masse Maße Mauer Mull Müll Mumie Ofen Öl Orgel Straße "
     "Strauß Übel Uhr",
     "A B M O S U"},
    {"French",
     "ça cabane école éducation élève été étoile forêt garçon île odeur œil œuf ogre zèbre",
     "C E F G I O Z"},
    {"Czech", "Čapek Dvořák Hašek Janáček Kundera Němcová Šafařík Zeyer", "C D H J K N S Z"},
    {"Polish", "Kościuszko Lech Łukasz Mickiewicz Nowak Ślązak Żeromski", "K L M N S Z"},
    {"Scandinavian", "Anders Åsa Bjørn Ola Øystein Søren", "A B O S"},
    {"Hebrew", "אב אָב אבא בית בַּיִת ספר סֵפֶר ספרים שלום שָׁלוֹם", "א ב ס ש"},
    {"Arabic", "بيت بَيْت كاتب كتب كَتَبَ كتبت مدرس مُدَرِّس مدرسة", "ب ك م"},
    {"Kazakh",
     "ақ ана әке әлем бала вагон гауһар гүл ғалым ғасыр дала ел ерік жаз жақсы жаңа жас жол "
     "зат ине іні йод кісі кітап көл қала қыз лақ мектеп нан орын өзен өмір пана рахмет сөз "
     "су таң тас тау уақыт үй үміт ұл ұлт фильм хат һәм цирк чемпион шай шаһар ыдыс эфир "
     "юбилей яғни",
     "А Ә Б В Г Ғ Д Е Ж З И І Й К Қ Л М Н О Ө П Р С Т У Ү Ұ Ф Х Һ Ц Ч Ш Ы Э Ю Я"},
    {"Bashkir", "ағас әсәй бала ғаилә дуҫ ҙур ер кеше ҡала ҡыҙ сәләм ҫыу тау хат һыу",
     "А Ә Б Ғ Д Ҙ Е К Ҡ С Ҫ Т Х Һ"},
};

// The order of two words in ICU's root collation at the primary level (base letters
// only): -1, 0 or 1.
int root_primary_order(const std::string& x, const std::string& y) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale::getRoot(), err));
  EXPECT_TRUE(U_SUCCESS(err));
  if (U_FAILURE(err)) return 0;
  coll->setStrength(icu::Collator::PRIMARY);
  const UCollationResult r = coll->compare(icu::UnicodeString::fromUTF8(x), icu::UnicodeString::fromUTF8(y), err);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

TEST(Utf8Alphabets, ShuffledWordListsComeBackInDictionaryOrder) {
  std::mt19937 rng(15);
  for (const word_list& list : word_lists) {
    SCOPED_TRACE(list.language);
    const std::vector<std::string> words = split(list.words);
    std::vector<std::string> shuffled = words;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const shown_index shown = run_keys(shuffled);
    EXPECT_EQ(shown.items, words);
    EXPECT_EQ(shown.headings, split(list.headings));
  }
}

// The lists of languages written in Cyrillic letters beyond the Russian ones are in the
// order of ICU's root collation, word by word at the primary level.
TEST(Utf8Alphabets, ExtendedCyrillicListsAreInTheRootCollationsOrder) {
  for (const word_list& list : word_lists) {
    const std::string language = list.language;
    if (language != "Kazakh" && language != "Bashkir") continue;
    SCOPED_TRACE(list.language);
    const std::vector<std::string> words = split(list.words);
    for (std::size_t k = 1; k < words.size(); ++k) {
      EXPECT_EQ(root_primary_order(words[k - 1], words[k]), -1) << words[k - 1] << " before " << words[k];
    }
  }
}

// Keys equal but for accents and case, in both input orders: base letters first, then
// the plain letter before the accented one at the first place they differ by accent,
// then upper case first (lower case first with -g). The accent rule looks at the first
// such place, from the front (coté before côte).
TEST(Utf8Alphabets, AccentsBeforeCase) {
  struct pair_case {
    const char* first;
    const char* second;
    bool german;
  };
  const pair_case cases[] = {
      {"Godel", "Gödel", false}, {"Gödel", "Goedel", false}, {"Godel", "Goedel", false},
      {"cote", "coté", false},   {"coté", "côte", false},    {"côte", "côté", false},
      {"Elan", "élan", false},   {"Élan", "élan", false},    {"elan", "Élan", false},
      {"elan", "Elan", true},    {"élan", "Élan", true},     {"Elan", "élan", true},
      {"Masse", "Maße", false},  {"MASSE", "Maße", false},   {"ae", "æ", false},
      {"Ae", "Æ", false},        {"th", "þ", false},         {"Lodz", "Łódź", false},
      {"замок", "за́мок", false}, {"Замок", "за́мок", false},  {"еда", "ѐда", false},
      {"Ω", "ω", false},         {"σοφός", "σοφόσ", false},
      // The points of Hebrew and Arabic, and the kana voicing marks, are accents too.
      {"ספר", "סֵפֶר", false},     {"كتب", "كَتَبَ", false},     {"かり", "がり", false},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " < " << c.second << (c.german ? " -g" : ""));
    std::vector<std::string> extra;
    if (c.german) extra = {"-g"};
    const std::vector<std::string> expected = {c.first, c.second};
    EXPECT_EQ(run_keys({c.first, c.second}, extra).items, expected);
    EXPECT_EQ(run_keys({c.second, c.first}, extra).items, expected);
  }
}

// A key that begins with punctuation, a symbol or a space beyond ASCII joins the symbols
// group, as *star does; symbols sort by code point (§ U+00A7, « U+00AB, — U+2014,
// № U+2116). Inside a key such characters sort before every letter.
TEST(Utf8Alphabets, SymbolKeysJoinTheSymbolsGroup) {
  const std::vector<std::string> keys = {"*star", "§ 3", "«Война и мир»", "— тире", "№ 5",
                                         "\u00A0nbsp", "12", "Война", "В«ойна»"};
  std::vector<std::string> input = keys;
  input[5] = "\xC2\xA0nbsp";
  const std::vector<std::string> shuffled = {input[8], input[3], input[6], input[0], input[7],
                                             input[4], input[2], input[5], input[1]};
  const shown_index shown = run_keys(shuffled);
  const std::vector<std::string> expected = {"*star", "\xC2\xA0nbsp", "§ 3", "«Война и мир»",
                                             "— тире", "№ 5", "12", "В«ойна»", "Война"};
  EXPECT_EQ(shown.items, expected);
  EXPECT_EQ(shown.headings, split("Symbols Numbers В"));
}

// The same key typed whole (NFC) and as a letter with combining accents (NFD) is one
// item, under the same heading: é and e + U+0301, ё and е + U+0308 (a letter of its
// own, under Ё, not Е), й and и + U+0306, ї and і + U+0308, ǘ and u + U+0308 + U+0301.
TEST(Utf8Alphabets, ComposedAndDecomposedKeysAreOneItem) {
  const std::vector<std::string> keys = {
      "ecole",         "école",       "e\xCC\x81" "cole", "ecolier",     "ель",
      "ёлка",          "е\xCC\x88лка", "жук",         "иволга",      "йод",
      "и\xCC\x86од",    "кит",         "іній",          "їжак",        "і\xCC\x88жак",
      "йорж",          "lu",          "lǘ",            "lu\xCC\x88\xCC\x81", "lux",
  };
  std::vector<std::string> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  const shown_index shown = run_keys(shuffled);
  const std::pair<std::string, std::string> twins[] = {
      {"école", "e\xCC\x81" "cole"}, {"ёлка", "е\xCC\x88лка"}, {"йод", "и\xCC\x86од"},
      {"їжак", "і\xCC\x88жак"},   {"lǘ", "lu\xCC\x88\xCC\x81"},
  };
  ASSERT_EQ(shown.items.size(), keys.size() - std::size(twins));
  // A twin's item holds both pages and is printed in either spelling: the place of a
  // key is that of its item.
  std::vector<std::string> items;
  for (const std::string& item : shown.items) items.push_back(item.substr(0, item.find(", ")));
  auto place = [&](const std::string& key) {
    auto at = std::find(items.begin(), items.end(), key);
    for (const auto& [whole, parts] : twins) {
      if (at == items.end() && key == whole) at = std::find(items.begin(), items.end(), parts);
      if (at == items.end() && key == parts) at = std::find(items.begin(), items.end(), whole);
    }
    return at - items.begin();
  };
  for (const auto& [whole, parts] : twins) {
    SCOPED_TRACE(whole);
    EXPECT_EQ(place(whole), place(parts));
    EXPECT_LT(place(whole), static_cast<std::ptrdiff_t>(items.size()));
    // Both pages: the item text before its last page still holds one.
    EXPECT_NE(shown.items[place(whole)].find(", "), std::string::npos);
  }
  // The order around them, and one group per letter: Е, Ё, Ж, И, Й, К, І, Ї (і after и
  // is Ukrainian; й and і keep the Russian and Ukrainian places of their own alphabets).
  EXPECT_LT(place("ecole"), place("école"));
  EXPECT_LT(place("e\xCC\x81" "cole"), place("ecolier"));
  EXPECT_LT(place("ель"), place("ёлка"));
  EXPECT_LT(place("е\xCC\x88лка"), place("жук"));
  EXPECT_LT(place("иволга"), place("іній"));
  EXPECT_LT(place("іній"), place("їжак"));
  EXPECT_LT(place("і\xCC\x88жак"), place("йод"));
  EXPECT_LT(place("и\xCC\x86од"), place("йорж"));
  EXPECT_LT(place("йорж"), place("кит"));
  EXPECT_LT(place("lu"), place("lǘ"));
  EXPECT_LT(place("lu\xCC\x88\xCC\x81"), place("lux"));
  EXPECT_EQ(shown.headings, split("E L Е Ё Ж И І Ї Й К"));
}

}  // namespace
}  // namespace idxfmt
