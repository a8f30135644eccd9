// The ASCII table shipped beside the default, loaded as the program loads it,
// and each name prepared as the program prepares it.

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/latin_names.h"
#include "data/table_test_helpers.h"
#include "platform/name_codec.h"
#include "renamelist/name_forms.h"
#include "renamelist/subst_table.h"

namespace glyphwash {
namespace {

const SubstTable& AsciiTable() {
  static const SubstTable table = LoadShippedTable(GLYPHWASH_ASCII_TABLE);
  return table;
}

const SubstTable& DefaultTable() {
  static const SubstTable table = LoadShippedTable(GLYPHWASH_DEFAULT_TABLE);
  return table;
}

// The proposal the program makes: the name prepared (composed), then the table.
std::u16string Propose(const SubstTable& table, std::u16string_view name) {
  std::u16string room;
  return table.FilterName(PrepareName(name, room).text);
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// Real words of one script, each with the table's proposal. Where the
// proposal differs from what ICU's Any-Latin; Latin-ASCII writes for the
// whole word, the comment says why: the table sees one character at a time
// (scripts/make_table.py lists these rules).
struct ScriptWords {
  const char* script;
  std::vector<std::pair<std::u16string, std::u16string>> words;
};

class AsciiTableWordsTest : public ::testing::TestWithParam<ScriptWords> {};

TEST_P(AsciiTableWordsTest, BecomeTheExpectedAscii) {
  const SubstTable& table = AsciiTable();
  for (const auto& [word, expected] : GetParam().words) {
    SCOPED_TRACE(NameToBytes(word));
    ASSERT_TRUE(IsAscii(expected));
    EXPECT_EQ(Propose(table, word), expected);
    // Stored decomposed (as macOS stores names), it is composed first.
    EXPECT_EQ(Propose(table, Decomposed(word)), expected);
    // The file's own line order, read one line after another, says the same.
    std::u16string room;
    EXPECT_EQ(FilterNameByScan(table.Lines(), PrepareName(word, room).text), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, AsciiTableWordsTest,
    ::testing::Values(
        ScriptWords{"Russian",
                    {{u"Москва", u"Moskva"},
                     {u"Россия", u"Rossia"},
                     {u"привет", u"privet"},
                     {u"музыка", u"muzyka"},
                     {u"фотография", u"fotografia"},
                     {u"письмо", u"pis'mo"},
                     {u"Чехов", u"Cehov"},
                     {u"Жуков", u"Zukov"},
                     {u"щука", u"suka"},
                     {u"Юрий", u"Urij"},
                     {u"Тверь", u"Tver'"},
                     {u"ёлка", u"elka"},
                     {u"Пушкин", u"Puskin"},
                     // ICU writes the hard sign as the double quote, which FAT refuses.
                     {u"объявление", u"ob'avlenie"},
                     {u"Москва 2024.mp3", u"Moskva 2024.mp3"},
                     {u"Чайковский - Щелкунчик.flac", u"Cajkovskij - Selkuncik.flac"}}},
        ScriptWords{"Ukrainian",
                    {{u"Київ", u"Kiiv"},
                     {u"Україна", u"Ukraina"},
                     {u"Львів", u"L'viv"},
                     {u"Харків", u"Harkiv"},
                     {u"Одеса", u"Odesa"},
                     {u"дякую", u"dakuu"},
                     {u"пісня", u"pisna"},
                     {u"їжак", u"izak"},
                     {u"Гоголь", u"Gogol'"},  // "g", as ICU: no table tells Ukrainian "h"
                     {u"ґанок", u"ganok"},
                     {u"євро", u"evro"},
                     {u"життя", u"zitta"},
                     {u"щастя", u"sasta"},
                     {u"Дніпро", u"Dnipro"},
                     {u"хліб", u"hlib"}}},
        ScriptWords{"Bulgarian",
                    {{u"София", u"Sofia"},
                     {u"Пловдив", u"Plovdiv"},
                     {u"здравей", u"zdravej"},
                     {u"благодаря", u"blagodara"},
                     // The hard sign, a vowel here: the apostrophe where ICU writes '"'.
                     {u"България", u"B'lgaria"},
                     {u"къща", u"k'sa"},
                     {u"път", u"p't"},
                     {u"ябълка", u"ab'lka"},
                     {u"щастие", u"sastie"},
                     {u"снимка", u"snimka"},
                     {u"хляб", u"hlab"},
                     {u"любов", u"lubov"},
                     {u"училище", u"ucilise"}}},
        ScriptWords{"Serbian",
                    {{u"Београд", u"Beograd"},
                     {u"Србија", u"Srbija"},
                     {u"Ниш", u"Nis"},
                     {u"хвала", u"hvala"},
                     // As in Serbian's Latin alphabet, where ICU writes l, n, d, d.
                     {u"љубав", u"ljubav"},
                     {u"њега", u"njega"},
                     {u"ђак", u"djak"},
                     {u"Џеп", u"Dzep"},
                     {u"ЉУБАВ", u"LjUBAV"},  // a capital is written for a word's first letter
                     {u"ћерка", u"cerka"},
                     {u"Шабац", u"Sabac"},
                     {u"Чачак", u"Cacak"},
                     {u"Јован", u"Jovan"},
                     {u"Нови Сад", u"Novi Sad"}}},
        ScriptWords{"Greek",
                    {{u"Αθήνα", u"Athena"},
                     {u"Ελλάδα", u"Ellada"},
                     {u"Θεσσαλονίκη", u"Thessalonike"},
                     {u"καλημέρα", u"kalemera"},
                     {u"ευχαριστώ", u"eucharisto"},
                     {u"μουσική", u"mousike"},
                     {u"φωτογραφία", u"photographia"},
                     {u"αυτοκίνητο", u"autokineto"},
                     {u"ουρανός", u"ouranos"},
                     {u"θάλασσα", u"thalassa"},
                     {u"Κρήτη", u"Krete"},
                     {u"Ηράκλειο", u"Erakleio"},
                     {u"παιδί", u"paidi"},
                     // Upsilon alone is "y" to ICU; "u" serves ου, αυ, ευ, far more frequent.
                     {u"Κύπρος", u"Kupros"},
                     {u"ψυχή", u"psuche"},
                     {u"Αθήνα.jpg", u"Athena.jpg"}}},
        ScriptWords{"Hebrew",
                    {{u"שלום", u"slwm"},
                     {u"ירושלים", u"yrwslym"},
                     {u"ישראל", u"ysr'l"},
                     {u"תודה", u"twdh"},
                     {u"מוזיקה", u"mwzyqh"},
                     {u"ספר", u"spr"},
                     {u"בית", u"byt"},
                     {u"אהבה", u"'hbh"},
                     {u"לחם", u"lhm"},
                     {u"משפחה", u"msphh"},
                     {u"עבודה", u"'bwdh"},
                     {u"חיפה", u"hyph"},
                     {u"שָׁלוֹם.txt", u"salwom.txt"}}},  // with vowel points
        ScriptWords{"Arabic",
                    {{u"القاهرة", u"alqahrt"},
                     {u"مصر", u"msr"},
                     {u"بيروت", u"byrwt"},
                     {u"دمشق", u"dmshq"},
                     {u"بغداد", u"bghdad"},
                     {u"شكرا", u"shkra"},
                     {u"مرحبا", u"mrhba"},
                     {u"كتاب", u"ktab"},
                     {u"موسيقى", u"mwsyqy"},
                     {u"مدرسة", u"mdrst"},
                     {u"أغنية", u"aghnyt"},
                     {u"محمد", u"mhmd"},
                     // Hamza and ain, which ICU leaves outside ASCII, as the apostrophe.
                     {u"ماء", u"ma'"},
                     {u"عمل", u"'ml"},
                     // A fatha before alef: ICU writes one "a" for both.
                     {u"كِتَاب.pdf", u"kitaab.pdf"}}},
        ScriptWords{"Armenian",
                    {{u"Երևան", u"Erevan"},
                     {u"Հայաստան", u"Hayastan"},
                     {u"բարև", u"barev"},
                     {u"գիրք", u"girk'"},
                     {u"հաց", u"hac'"},
                     {u"քաղաք", u"k'agak'"},
                     {u"ծով", u"cov"},
                     {u"դպրոց", u"dproc'"},
                     {u"Սևան", u"Sevan"},
                     // "ու" is "u" to ICU, "ou" here: alone its second letter is "w".
                     {u"ջուր", u"jour"},
                     {u"տուն", u"toun"},
                     {u"Գյումրի", u"Gyoumri"},
                     // ICU's schwa, "ə", is "e" here, as in the default table.
                     {u"ընկեր", u"enker"}}},
        ScriptWords{"Georgian",
                    {{u"თბილისი", u"tbilisi"},
                     {u"საქართველო", u"sakartvelo"},
                     {u"ქუთაისი", u"kutaisi"},
                     {u"ბათუმი", u"batumi"},
                     {u"გამარჯობა", u"gamarjoba"},
                     {u"სახლი", u"sakhli"},
                     {u"წყალი", u"ts'q'ali"},
                     {u"პური", u"p'uri"},
                     {u"წიგნი", u"ts'igni"},
                     {u"სიყვარული", u"siq'varuli"},
                     {u"ზღვა", u"zghva"},
                     {u"ღვინო", u"ghvino"}}},
        // ICU puts a space between syllables ("bei jing"); the table joins them,
        // as Pinyin joins the syllables of a word.
        ScriptWords{"Chinese",
                    {{u"北京", u"beijing"},
                     {u"上海", u"shanghai"},
                     {u"中国", u"zhongguo"},
                     {u"你好", u"nihao"},
                     {u"谢谢", u"xiexie"},
                     {u"音乐", u"yinle"},
                     {u"照片", u"zhaopian"},
                     {u"电影", u"dianying"},
                     {u"文件", u"wenjian"},
                     {u"学校", u"xuexiao"},
                     {u"朋友", u"pengyou"},
                     {u"工作", u"gongzuo"},
                     {u"视频", u"shipin"},
                     {u"西安", u"xian"},
                     {u"東京.txt", u"dongjing.txt"},
                     {u"北京 上海.doc", u"beijing shanghai.doc"}}},
        ScriptWords{"JapaneseKana",
                    {{u"ひらがな", u"hiragana"},
                     {u"カタカナ", u"katakana"},
                     {u"さくら", u"sakura"},
                     {u"ありがとう", u"arigatou"},
                     {u"きって", u"kitte"},
                     {u"コーヒー", u"kohi"},  // the prolonged sound mark deleted, as ICU
                     {u"テレビ", u"terebi"},
                     {u"パソコン", u"pasokon"},
                     {u"ゲーム", u"gemu"},
                     {u"アニメ", u"anime"},
                     {u"ラーメン", u"ramen"},
                     {u"ねこ", u"neko"},
                     // The small tsu is "t", right before t: gakkou to ICU.
                     {u"がっこう", u"gatkou"},
                     // A small ya, yu, yo makes one syllable with the kana before
                     // it (cho, kyo, sha to ICU); alone it is written apart.
                     {u"ちょっと", u"chiyotto"},
                     {u"とうきょう", u"toukiyou"},
                     {u"しゃしん", u"shiyashin"},
                     // ICU's apostrophe after "n" before a vowel or n: kon'nichiha.
                     {u"こんにちは", u"konnichiha"},
                     {u"さくら.mp3", u"sakura.mp3"}}},
        ScriptWords{"Korean",
                    {{u"서울", u"seoul"},
                     {u"한국", u"hangug"},
                     {u"안녕하세요", u"annyeonghaseyo"},
                     {u"감사합니다", u"gamsahabnida"},
                     {u"사진", u"sajin"},
                     {u"부산", u"busan"},
                     {u"대한민국", u"daehanmingug"},
                     // ICU's hyphen between syllables that could be read across.
                     {u"한국어", u"hangugeo"}}},
        ScriptWords{"Symbols",
                    {{u"© 2024 Brand™", u"(c) 2024 BrandTM"},
                     {u"Track 1½", u"Track 1 1-2"},  // "/" would make a folder
                     {u"Price €5 £3 ¥7", u"Price EUR5 GBP3 JPY7"},
                     {u"«Quote» ‹one›", u"'Quote' 'one'"},
                     {u"「東京」", u"'dongjing'"},
                     {u"AC／DC", u"AC-DC"},
                     {u"ＡＢＣ１２３", u"ABC123"},
                     {u"①②", u"12"},
                     {u"x² 3×4", u"x2 3x4"},
                     {u"20°", u"20deg"}}}),
    [](const auto& info) { return std::string(info.param.script); });

// A fullwidth form of what FAT refuses stays as it is, rather than become a
// name the stick cannot hold.
TEST(AsciiTable, LeavesTheFullwidthFormsOfRefusedCharacters) {
  for (const std::u16string name : {u"What？", u"Ａ＜Ｂ＞", u"Ｃ：", u"a｜b", u"5＊", u"＂"}) {
    EXPECT_EQ(Propose(AsciiTable(), name).size(), name.size()) << NameToBytes(name);
  }
}

// The lines that do something: those with an equals sign (the comments at
// the top differ between the tables).
std::vector<std::u16string> ActiveLines(const SubstTable& table) {
  std::vector<std::u16string> active;
  for (const std::u16string& line : table.Lines()) {
    if (line.find(u'=') != std::u16string::npos) active.push_back(line);
  }
  return active;
}

// The ASCII table extends the default: it begins with the default's lines,
// and proposes for Latin text what the default proposes.
TEST(AsciiTable, BeginsWithTheDefaultTable) {
  const std::vector<std::u16string> ascii = ActiveLines(AsciiTable());
  const std::vector<std::u16string> latin = ActiveLines(DefaultTable());
  ASSERT_FALSE(latin.empty());
  ASSERT_GT(ascii.size(), latin.size());
  EXPECT_TRUE(std::equal(latin.begin(), latin.end(), ascii.begin()));
}

TEST(AsciiTable, ProposesWhatTheDefaultProposesForLatinNames) {
  for (const NameCase& c : kLatinNames) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Propose(DefaultTable(), c.name), c.expected);
    EXPECT_EQ(Propose(AsciiTable(), c.name), c.expected);
  }
  // And for every unit the default changes.
  for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
    const std::u16string unit(1, static_cast<char16_t>(code));
    const std::u16string latin = DefaultTable().FilterName(unit);
    if (latin == unit) continue;
    EXPECT_EQ(AsciiTable().FilterName(unit), latin) << Hex(code);
  }
}

// Every letter of these alphabets becomes ASCII; any other unit the table
// changes (beyond the default's) becomes ASCII or nothing.
TEST(AsciiTable, EveryLetterOfTheAlphabetsBecomesAscii) {
  const char32_t alphabets[][2] = {{0x0386, 0x03CE}, {0x0400, 0x045F}, {0x0531, 0x0556},
                                   {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x0621, 0x063A},
                                   {0x0641, 0x064A}, {0x10D0, 0x10F0}, {0x3041, 0x3094},
                                   {0x30A1, 0x30FA}, {0xAC00, 0xD7A3}};
  const SubstTable& table = AsciiTable();
  for (const auto& alphabet : alphabets) {
    for (char32_t code = alphabet[0]; code <= alphabet[1]; ++code) {
      if (!u_isalpha(static_cast<UChar32>(code))) continue;
      const std::u16string plain = table.FilterName(std::u16string(1, static_cast<char16_t>(code)));
      EXPECT_TRUE(!plain.empty() && IsAscii(plain)) << Hex(code) << " " << NameToBytes(plain);
    }
  }
  for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
    const std::u16string unit(1, static_cast<char16_t>(code));
    if (DefaultTable().FilterName(unit) != unit) continue;
    const std::u16string plain = table.FilterName(unit);
    if (plain == unit) continue;
    EXPECT_TRUE(IsAscii(plain)) << Hex(code) << " " << NameToBytes(plain);
  }
}

// No line beyond the default's writes a character that would move an entry
// ("/", "\\"), that FAT, NTFS or SMB refuse, or that the table's own format
// would misread ("="); nor does any end a name in a dot or a space, which
// Windows drops and FAT refuses.
TEST(AsciiTable, NoReplacementWritesWhatANameCannotHold) {
  const std::vector<std::u16string> lines = ActiveLines(AsciiTable());
  for (std::size_t i = ActiveLines(DefaultTable()).size(); i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    const std::size_t separator = line.find(u'=');
    const std::u16string replacement = line.substr(0, separator);
    if (replacement == u"<") continue;  // deletes
    ASSERT_FALSE(replacement.empty()) << NameToBytes(line);
    EXPECT_TRUE(replacement.back() != u'.' && replacement.back() != u' ') << NameToBytes(line);
    for (const char16_t unit : replacement) {
      EXPECT_TRUE(unit >= 0x20 && unit < 0x7F &&
                  std::u16string_view(u"/\\\"=<>:|?*").find(unit) == std::u16string_view::npos)
          << Hex(unit) << " in " << NameToBytes(line);
    }
  }
}

}  // namespace
}  // namespace glyphwash
