#!/usr/bin/env python3
"""Writes the names corpus the listing is tested on, renamelist/testdata/name_corpus.tsv.

    python3 scripts/make_name_corpus.py [PATH]          write the corpus
    python3 scripts/make_name_corpus.py --check [PATH]  exit 1 when PATH differs

Each row is a name as a disk may hold it, damaged or clean, and what the
listing must propose for it. The names are made here from real words of many
languages (WORDS below, written composed, NFC), damaged with Python's codecs:

  legacy     the word's bytes in a single-byte code page (the name is not
             UTF-8); one folder per language and page, since the listing
             chooses the page per folder
  mojibake   the word's UTF-8 read as a code page and written again as UTF-8
             (CP1252 twice: cp1252x2)
  nfd        the word decomposed (NFD), as macOS stores names
  mixed      one word composed, the next decomposed, or a word half of each
  spaces     two words joined by an unusual space
  invisible  a word with an invisible or bidi control inside or around it
  clean      the words as they are, and names of scripts that need their
             joiners (Persian, Hindi) or emoji sequences

The expected proposal is the shipped table applied here, by a plain reading
of data/glyphwash.ini, to the clean word: what the program proposes for the
word spelt cleanly. "=" means the name as it is on disk (no rename): a clean
name the table leaves alone, or a decomposed one whose composed form it
leaves alone. A known miss has a seventh field saying why (KNOWN_MISSES).
Names that are not UTF-8 are written "hex:" and their bytes;
other names are UTF-8 text, with every space but U+0020, every control,
format character and combining mark written \\uXXXX so the eye sees them.
"""

import argparse
import pathlib
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "data" / "glyphwash.ini"
DEFAULT_OUT = ROOT / "renamelist" / "testdata" / "name_corpus.tsv"

WORDS = {
    "fr": ["défouraillé", "élève", "école", "français", "crème brûlée", "garçon",
           "Noël", "hôpital", "forêt", "naïveté", "où", "Élodie", "cœur", "déjà vu"],
    "de": ["Müller", "Straße", "Größe", "Bücher", "Übung", "schön", "Äpfel",
           "Mädchen", "Fußball", "Österreich", "Käse", "Brötchen", "früh"],
    "es": ["España", "niño", "año", "canción", "corazón", "mañana", "pequeño",
           "señor", "árbol", "jamón", "pingüino", "lección", "Málaga"],
    "it": ["città", "perché", "caffè", "università", "però", "più", "così",
           "virtù", "lunedì", "Niccolò", "pietà", "tivù"],
    "pt": ["São Paulo", "coração", "pão", "informação", "você", "avó", "maçã",
           "João", "ações", "língua", "férias", "Brasília", "órgão"],
    "ca": ["col·lecció", "català", "adéu", "això", "també", "cançó", "música",
           "paraigües", "Lleó", "nòmina", "pel·lícula", "àvia"],
    "sv": ["Göteborg", "smörgås", "räksmörgås", "Malmö", "fåtölj", "björn",
           "jävla", "höst", "Åsa", "kärlek", "sjukskötare", "blåbär"],
    "no": ["Tromsø", "blåbærsyltetøy", "smørbrød", "Bodø", "øl", "ærlig",
           "på", "kjøkken", "gå", "Ålesund", "hør", "bløtkake"],
    "da": ["Århus", "rødgrød", "fløde", "København", "æble", "søster",
           "Ærø", "brød", "hygge på", "øje", "sø", "Køge"],
    "pl": ["niedezinwestycyjną", "zażółć", "gęślą", "jaźń", "Łódź", "źródło",
           "książka", "Kraków", "świat", "pięć", "żółw", "mąż", "Gdańsk", "ćma"],
    "cs": ["Dvořák", "příliš", "žluťoučký", "kůň", "úpěl", "ďábelské", "ódy",
           "Brno-Líšeň", "čeština", "řeka", "hřbitov", "Plzeň", "děti"],
    "sk": ["Ďumbier", "kôň", "ľúbiť", "päť", "Košice", "Žilina", "šťastie",
           "čučoriedka", "vŕba", "mäso", "Ľudovít", "ĺžka"],
    "hu": ["árvíztűrő", "tükörfúrógép", "Győr", "őszi", "Pécs", "szőlő",
           "köszönöm", "gyűrű", "Debrecen üdvözöl", "fűzfa", "csütörtök", "Szeged híd"],
    "ru": ["Москва", "нетленный", "йогурт", "ёлка", "Отчёт за май", "счастье",
           "Киев", "жёлтый", "объявление", "щука", "Санкт-Петербург", "эхо", "Ёж"],
    "uk": ["Київ", "їжак", "ґанок", "Україна", "єдність", "подвір'я", "Львів",
           "щастя", "ялинка", "пісня", "Одеса", "Харків"],
    "el": ["Αθήνα", "άλφα", "Ελληνικά", "καλημέρα", "Θεσσαλονίκη", "ευχαριστώ",
           "Ηράκλειο", "ψυχή", "προϋπόθεση", "αϋπνία", "γεια σου", "Όλυμπος"],
    "ar": ["تقرير سنوي", "مُحَمَّد", "القاهرة", "كتاب", "مرحبا"],
    "he": ["דוח שנתי", "שָׁלוֹם", "ירושלים", "תודה", "ספר"],
    "zh": ["年度报告", "北京", "你好世界"],
    "ja": ["東京の写真", "こんにちは", "カタカナ"],
    "ko": ["사진 모음", "서울", "안녕하세요"],
}

# Names that keep a joiner because their script writes it, or an emoji
# sequence holds it: they must come out as they are.
JOINED = {
    "fa": ["می\u200cخواهم", "کتاب\u200cها", "نمی\u200cدانم"],
    "hi": ["क्\u200dष", "नमस्ते दुनिया", "र्\u200dय"],
    "ml": ["കാര്\u200cത്തിക"],
    "emoji": ["family 👨\u200d👩\u200d👧", "❤\ufe0f\u200d🔥", "👩🏽\u200d💻 work",
              "🏳\ufe0f\u200d🌈 parade"],
}

LATIN = ["fr", "de", "es", "it", "pt", "ca", "sv", "no", "da", "pl", "cs", "sk", "hu"]
EUROPEAN = LATIN + ["ru", "uk", "el"]
WESTERN = ["fr", "de", "es", "it", "pt", "ca", "sv", "no", "da"]
CENTRAL = ["pl", "cs", "sk", "hu"]

# Legacy pages: (Python codec, name in the corpus, languages written in it).
LEGACY = [
    ("cp1252", "CP1252", WESTERN),
    ("iso8859_1", "ISO-8859-1", WESTERN),
    ("cp437", "CP437", WESTERN),
    ("cp850", "CP850", WESTERN),
    ("iso8859_2", "ISO-8859-2", CENTRAL),
    ("cp1250", "CP1250", CENTRAL),
    ("cp852", "CP852", CENTRAL),
    ("cp1251", "CP1251", ["ru", "uk"]),
    ("koi8_r", "KOI8-R", ["ru", "uk"]),
    ("cp866", "CP866", ["ru", "uk"]),
    ("iso8859_7", "ISO-8859-7", ["el"]),
]
MOJIBAKE = [("cp1252", "CP1252"), ("latin_1", "ISO-8859-1"), ("cp437", "CP437"),
            ("cp850", "CP850"), ("cp1250", "CP1250"), ("cp1251", "CP1251")]
EXTENSIONS = ["", ".txt", ".mp3", ".jpg", ".pdf"]
SPACES = ["\u00a0", "\u2002", "\u2007", "\u2009", "\u202f", "\u3000"]
# Controls put inside a word, and pairs put around one.
INSIDE = ["\u200b", "\u2060", "\ufeff", "\u00ad", "\u200e", "\u200f", "\u061c",
          "\u200d", "\u200c"]
AROUND = [("\u202e", "\u202c"), ("\u202d", "\u202c"), ("\u202a", "\u202c"),
          ("\u202b", "\u202c"), ("\u2067", "\u2069"), ("\u2066", "\u2069"),
          ("\u2068", "\u2069")]


# Names the program is known to get wrong, with why: their expected proposal
# is what the table makes of the name as it is (the damage not seen), so
# that the test still notices any change; the corpus counts them as misses.
KNOWN_MISSES = {
    ("mojibake", "de", "CP1250", "Übung"):
        "reads as clean: Ă and ś are letters, capital then small, no sign of damage",
}


def read_table():
    actions = {}
    text = TABLE.read_text(encoding="utf-8-sig")
    for line in text.splitlines():
        if "=" not in line:
            continue
        replacement, characters = line.split("=", 1)
        for c in characters:
            actions.setdefault(c, "" if replacement == "<" else replacement)
    return actions


ACTIONS = read_table()


def proposal(clean):
    """What the table makes of the word spelt cleanly."""
    composed = unicodedata.normalize("NFC", clean)
    return "".join(ACTIONS.get(c, c) for c in composed)


def shown(text):
    out = []
    for c in text:
        if c != " " and unicodedata.category(c)[0] in "ZCM":
            out.append("\\u%04X" % ord(c) if ord(c) < 0x10000 else "\\U%08X" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def telling(words):
    return [w for w in words if any(ord(c) > 0x7F for c in w)]


class Corpus:
    def __init__(self):
        self.rows = []
        self.seen = set()

    def add(self, kind, language, page, clean, name, name_text=None):
        """`name`: str for a UTF-8 name, bytes for one that is not."""
        key = (kind, language, page, name)
        if key in self.seen:
            return
        self.seen.add(key)
        miss = KNOWN_MISSES.get((kind, language, page, clean))
        expected = proposal(name if miss else clean)
        on_disk = name if isinstance(name, str) else None
        if on_disk is not None and (
            expected == on_disk
            or (unicodedata.normalize("NFC", on_disk) == expected
                and proposal(on_disk) == expected)):
            expected_text = "="
        else:
            expected_text = shown(expected)
        written = "hex:" + name.hex() if isinstance(name, bytes) else shown(name)
        fields = [kind, language, page, shown(clean), written, expected_text]
        self.rows.append("\t".join(fields + (["miss: " + miss] if miss else [])))


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def build():
    corpus = Corpus()
    for codec, page, languages in LEGACY:
        for language in languages:
            words = []
            for i, word in enumerate(telling(WORDS[language])):
                name = word + EXTENSIONS[i % len(EXTENSIONS)]
                try:
                    data = name.encode(codec)
                except UnicodeEncodeError:
                    continue  # the page has no letter for it
                if not is_utf8(data):
                    words.append((name, data))
            if len(words) >= 4:  # a folder of a name or two is a guess
                for name, data in words[:8]:
                    corpus.add("legacy", language, page, name, data)
                # Capitals too: their bytes often hold a pair that is valid
                # UTF-8 ("ŻÓŁW" in CP1250 holds that of "ӣ").
                for name, _ in words[:2]:
                    stem, dot, extension = name.partition(".")
                    capitals = stem.upper() + dot + extension
                    try:
                        data = capitals.encode(codec)
                    except UnicodeEncodeError:
                        continue
                    if not is_utf8(data):
                        corpus.add("legacy", language, page, capitals, data)
    for codec, page in MOJIBAKE + [("cp1252x2", "CP1252x2")]:
        for language in EUROPEAN:
            for word in telling(WORDS[language])[:5]:
                try:
                    if codec == "cp1252x2":
                        damaged = word.encode("utf-8").decode("cp1252")
                        damaged = damaged.encode("utf-8").decode("cp1252")
                    else:
                        damaged = word.encode("utf-8").decode(codec)
                except UnicodeDecodeError:
                    continue  # a byte the page leaves undefined: no such name
                corpus.add("mojibake", language, page, word, damaged)
    for language in EUROPEAN:
        for word in [w for w in WORDS[language] if unicodedata.normalize("NFD", w) != w][:5]:
            corpus.add("nfd", language, "-", word, unicodedata.normalize("NFD", word))
    for language in EUROPEAN:
        words = [w for w in WORDS[language] if unicodedata.normalize("NFD", w) != w]
        for first, second in zip(words[:4], words[1:5]):
            corpus.add("mixed", language, "-", first + " " + second,
                       first + " " + unicodedata.normalize("NFD", second))
        word = words[-1]
        half = len(word) // 2
        corpus.add("mixed", language, "-", word,
                   word[:half] + unicodedata.normalize("NFD", word[half:]))
    for i, space in enumerate(SPACES):
        for j in range(3):
            language = EUROPEAN[(i * 3 + j) % len(EUROPEAN)]
            first, second = WORDS[language][0], WORDS[language][1]
            corpus.add("spaces", language, "-", first + " " + second,
                       first + space + second)
    for i, control in enumerate(INSIDE):
        for j in range(3):
            language = EUROPEAN[(i * 3 + j) % len(EUROPEAN)]
            word = WORDS[language][j + 2]
            half = max(1, len(word) // 2)
            corpus.add("invisible", language, "-", word, word[:half] + control + word[half:])
    for i, (opening, closing) in enumerate(AROUND):
        for j in range(2):
            language = EUROPEAN[(i * 2 + j) % len(EUROPEAN)]
            first, second = WORDS[language][0], WORDS[language][3]
            corpus.add("invisible", language, "-", first + " " + second + ".txt",
                       first + " " + opening + second + closing + ".txt")
    # Bidi marks beside right-to-left words go too.
    corpus.add("invisible", "he", "-", "דוח 2024.pdf", "דוח\u200f 2024.pdf")
    corpus.add("invisible", "ar", "-", "تقرير 2024", "تقرير\u061c 2024")
    for language, words in list(WORDS.items()) + list(JOINED.items()):
        for word in words:
            corpus.add("clean", language, "-", word, word)
    return corpus.rows


def render(rows):
    header = [
        "# Written by scripts/make_name_corpus.py: do not edit by hand.",
        "# class\tlanguage\tpage\tclean word\tname on disk\texpected proposal (= the name as it is)"
        "\t[miss: why the program gets it wrong]",
    ]
    return "\n".join(header + rows) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("path", nargs="?", default=str(DEFAULT_OUT))
    args = parser.parse_args()
    text = render(build())
    path = pathlib.Path(args.path)
    if args.check:
        if not path.exists() or path.read_text(encoding="utf-8") != text:
            print(f"{path} differs from what scripts/make_name_corpus.py writes", file=sys.stderr)
            return 1
        return 0
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
