#!/usr/bin/env python3
"""Writes the substitution tables: the default, data/glyphwash.ini, and the
ASCII table, data/glyphwash-ascii.ini.

    python3 scripts/make_table.py [PATH]            write the default table
                                                    (default: data/glyphwash.ini)
    python3 scripts/make_table.py --ascii [PATH]    write the ASCII table
                                                    (default: data/glyphwash-ascii.ini)
    python3 scripts/make_table.py [--ascii] --check [PATH]
                                                    exit 1 when PATH differs from what
                                                    it would write
    python3 scripts/make_table.py --measure         how close the ASCII table comes to
                                                    ICU on real words, per script

The table turns accented Latin letters into plain ones, and the typographic
punctuation a person expects as plain ASCII in a file name into that ASCII. It
is built from Python's own Unicode data, limited to fixed blocks so that the
output does not grow with later Unicode versions:

- every letter whose canonical decomposition is a base letter plus combining
  marks maps to that base (followed down to an ASCII letter where the base is
  itself a letter of this table, e.g. U+01FB a-ring-acute -> a-ring -> a);
- letters that do not decompose map to their usual plain form (written by
  hand in LIGATURES_AND_STROKES below);
- a few letters and punctuation marks outside those blocks map to their plain
  form too (written by hand in BEYOND_THE_BLOCKS below);
- the combining marks U+0300..U+036F are deleted: the program composes each
  name before the table sees it, so these are the marks no letter takes;
- every space a name may carry (the Zs spaces, the line and paragraph
  separators) becomes a plain space, and the invisible format characters no
  name needs (bidi controls, zero-width space, word joiner, byte-order mark,
  soft hyphen) are deleted. ZWJ and ZWNJ are not in the table: whether they
  stay depends on their neighbours, which the program judges itself.

No replacement holds a character that REFUSED lists: the table never makes a
name that a file system refuses or that the table's own format would misread.

One line per replacement, its characters in code point order; no character is
on two lines, so the order of the lines does not change any result. The file
is UTF-8 with a byte-order mark and CR LF line ends, so every reader decodes
it the same way.

The ASCII table is for names that must be plain ASCII (a car stereo, an old
player, a share). It holds the default table's lines as they are, then every
character of fixed blocks (SCRIPT_BLOCKS: Greek, Cyrillic, Armenian, Hebrew,
Arabic, Georgian, the kana, the CJK Unified Ideographs of the BMP, the Hangul
syllables; SYMBOL_BLOCKS) as ICU's "Any-Latin; Latin-ASCII" writes that
character alone, read through PyICU (Debian's python3-icu). A character ICU
leaves as it is, or whose form would hold a character that REFUSED or
WINDOWS_REFUSED lists, or would end a name in a dot or a space, is left out,
so it stays as it is; SCRIPT_FORMS and SYMBOL_FORMS choose by hand where ICU's
form alone reads badly. Devanagari is left out: its vowel signs only make
sense beside their consonant.

The table sees one character at a time, so these rules of ICU's, which look
at the neighbours, cannot be written in it (--measure gives, per script, the
share of real words the table writes exactly as ICU writes the whole word;
the figures are for ICU 72.1 and Debian's hunspell dictionaries):

- Ideographs: ICU puts a space between the syllables of a word ("dong jing");
  the table writes each syllable alone, joined ("dongjing"), as Pinyin joins
  the syllables of a word (Beijing, Shanghai). A space after each would end
  a name in a space and double the spaces beside the name's own. Same
  letters: every sample word; exact: none.
- Japanese: the small tsu doubles the next consonant (gakkou, chotto): the
  table writes "t", right before t, the most frequent case; a small ya, yu,
  yo after a kana of the i row makes one syllable (kya, cho): the table
  writes "kiya", "chiyo"; "n" before a vowel takes an apostrophe to ICU
  (kon'nichiha). The prolonged sound mark is deleted, as ICU's macron is
  (kohi). 65% of the sample words exactly.
- Greek: "ου", "αυ", "ευ" are "ou", "au", "eu" to ICU, upsilon alone "y":
  the table writes upsilon "u" (79% of dictionary words exactly, against 66%
  with "y"); gamma before k, g, x, ch is "n" to ICU (Bernka), "g" here.
- Korean: ICU puts a hyphen where a syllable could be read across
  (hangug-eo); the table cannot (90% of the sample words exactly, all the
  same letters).
- Armenian: "ու" is "u" to ICU, "ou" here (75% of the sample words).
- Russian and Bulgarian hard sign: ICU writes the double quote, which FAT
  and SMB refuse: the table writes the apostrophe, as for the soft sign
  (every dictionary word otherwise as ICU: Russian 99.5% exactly, Bulgarian
  85%, where the hard sign is a vowel). ICU's Cyrillic is one letter for one
  (ISO 9 without its marks: sh is s, zh is z), so per character it matches
  ICU on Ukrainian words exactly; ICU does not tell Ukrainian "h" from
  Russian "g", and neither can a table, which never knows the language.
  Serbian: the letters only Serbian and Macedonian write are written as in
  their Latin alphabets (lj, nj, dz, dj) where ICU drops a letter (l, n, d,
  d): 82% of dictionary words exactly as ICU, the others only by these.
- Hebrew: ICU writes the consonants (vowel points where a name has them) one
  for one; every dictionary word exactly. Arabic likewise, but for hamza and
  ain, which ICU leaves outside ASCII and the table writes as the apostrophe
  (86% exactly, all of them once those are apostrophes).
- A capital alone is all capitals to ICU (theta "TH"); the table writes the
  first letter capital (Thessaloniki), as it stands in most words.

The default table's own lines are kept though two of them can end a name in
a space or in dots (the spaces, the ellipsis): the ASCII table extends the
default and never changes what it proposes for Latin text.
"""

import argparse
import os
import pathlib
import sys
import unicodedata

REPO = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_PATH = REPO / "data" / "glyphwash.ini"

LETTER_BLOCKS = (
    (0x00C0, 0x00FF),  # Latin-1 Supplement, its letters
    (0x0100, 0x017F),  # Latin Extended-A
    (0x0180, 0x024F),  # Latin Extended-B
    (0x1E00, 0x1EFF),  # Latin Extended Additional (Vietnamese among others)
)
COMBINING_MARKS = (0x0300, 0x036F)
# Format characters that no name needs and that hide what a name says: an
# override (U+202E) shows "gpj.exe" as "exe.jpg". Soft hyphen, the bidi marks
# (LRM, RLM, ALM), embeddings, overrides and isolates, zero-width space, word
# joiner and the byte-order mark.
INVISIBLE = (0x00AD, 0x061C, 0x200B, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
             0x2060, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF)
DELETE = "<"

# Characters no replacement may contain: "/" and "\\" would move the entry into
# another folder (or, on Windows, fail), control characters are refused by
# several file systems and invisible in a listing, "=" would end the
# replacement early when the table is read back, and '"' is refused by FAT,
# NTFS and SMB shares.
REFUSED = frozenset("/\\=\"") | frozenset(chr(c) for c in range(0x20)) | frozenset(
    chr(c) for c in range(0x7F, 0xA0))

# Letters of the blocks above without a canonical decomposition, and the plain
# text a reader would write for them. Letters whose plain form is not clear
# (ezh, yogh, wynn, schwa, clicks, tone letters, turned letters) are left out.
LIGATURES_AND_STROKES = {
    "\u00c6": "AE", "\u00e6": "ae",  # ash
    "\u0152": "OE", "\u0153": "oe",
    "\u00df": "ss", "\u1e9e": "SS",  # sharp s
    "\u00d0": "D", "\u00f0": "d",  # eth
    "\u00de": "TH", "\u00fe": "th",  # thorn
    "\u00d8": "O", "\u00f8": "o",
    "\u0110": "D", "\u0111": "d",
    "\u0126": "H", "\u0127": "h",
    "\u0131": "i",  # dotless i
    "\u0132": "IJ", "\u0133": "ij",
    "\u0138": "k",  # kra
    "\u013f": "L", "\u0140": "l",  # l with middle dot
    "\u0141": "L", "\u0142": "l",
    "\u0149": "'n",  # n preceded by apostrophe
    "\u014a": "N", "\u014b": "n",  # eng
    "\u0166": "T", "\u0167": "t",
    "\u017f": "s",  # long s
    "\u01c4": "DZ", "\u01c5": "Dz", "\u01c6": "dz",  # dz with caron
    "\u01c7": "LJ", "\u01c8": "Lj", "\u01c9": "lj",
    "\u01ca": "NJ", "\u01cb": "Nj", "\u01cc": "nj",
    "\u01f1": "DZ", "\u01f2": "Dz", "\u01f3": "dz",
    "\u1efa": "LL", "\u1efb": "ll",  # Middle-Welsh ll
    # A plain letter with a stroke, bar, hook, curl or tail.
    "\u0180": "b", "\u0243": "B", "\u0181": "B", "\u0182": "B", "\u0183": "b",
    "\u0187": "C", "\u0188": "c", "\u023b": "C", "\u023c": "c",
    "\u0189": "D", "\u018a": "D", "\u018b": "D", "\u018c": "d", "\u0221": "d",
    "\u0246": "E", "\u0247": "e",
    # Open e, open o and schwa: Akan, Ewe, Lingala and Bambara (open e and o)
    # and Azerbaijani (schwa) write e, o and e where the letter is missing, and
    # so do names of their speakers in ASCII; leaving them would leave those
    # names half cleaned.
    "\u0190": "E", "\u0186": "O", "\u018f": "E",
    "\u0191": "F", "\u0192": "f",
    "\u0193": "G", "\u01e4": "G", "\u01e5": "g",
    "\u0197": "I",
    "\u0248": "J", "\u0249": "j", "\u0237": "j",
    "\u0198": "K", "\u0199": "k",
    "\u023d": "L", "\u019a": "l", "\u0234": "l",
    "\u019d": "N", "\u0220": "N", "\u019e": "n", "\u0235": "n",
    "\u019f": "O",
    "\u01a4": "P", "\u01a5": "p",
    "\u024a": "Q", "\u024b": "q",
    "\u024c": "R", "\u024d": "r",
    "\u023f": "s",
    "\u01ac": "T", "\u01ae": "T", "\u023e": "T", "\u01ab": "t", "\u01ad": "t", "\u0236": "t",
    "\u023a": "A",
    "\u0244": "U",
    "\u01b2": "V",
    "\u01b3": "Y", "\u024e": "Y", "\u1efe": "Y", "\u01b4": "y", "\u024f": "y", "\u1eff": "y",
    "\u01b5": "Z", "\u0224": "Z", "\u01b6": "z", "\u0225": "z", "\u0240": "z",
}

# Characters outside the blocks above, by hand, each with its plain form.
BEYOND_THE_BLOCKS = {
    # The small letters whose capitals the blocks map (African Latin
    # orthographies: Hausa, Fula, Ewe, Bambara, ...; Saanich for a/t with
    # stroke), so a name in lower case ends like one in capitals.
    "\u0253": "b", "\u0257": "d", "\u0256": "d", "\u0260": "g", "\u0268": "i",
    "\u0272": "n", "\u0288": "t", "\u028b": "v", "\u0289": "u", "\u2c65": "a",
    "\u2c66": "t",
    # Open e, open o and schwa, as their capitals above.
    "\u025b": "e", "\u0254": "o", "\u0259": "e",
    # Ligatures that a text copied from a typeset document carries.
    "\ufb00": "ff", "\ufb01": "fi", "\ufb02": "fl", "\ufb03": "ffi", "\ufb04": "ffl",
    "\ufb05": "st", "\ufb06": "st",
    # Apostrophes and single quotation marks, the modifier letter apostrophe
    # and the prime (typed for an apostrophe) become the ASCII apostrophe.
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u02bc": "'", "\u2032": "'",
    # Double quotation marks become the apostrophe as well: the ASCII double
    # quote is refused by some file systems (REFUSED), and deleting them would
    # lose what the name quotes ("Le 'Petit' Prince", not "Le Petit Prince").
    "\u201c": "'", "\u201d": "'", "\u201e": "'",
    # Hyphens and dashes, the minus sign aside.
    "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "-",
    "\u2015": "-",
    # No-break and narrow no-break space (French puts one before "?" and ":"),
    # and every other space: the Zs spaces, the line and paragraph separators.
    "\u00a0": " ", "\u202f": " ",
    "\u1680": " ", "\u2000": " ", "\u2001": " ", "\u2002": " ", "\u2003": " ",
    "\u2004": " ", "\u2005": " ", "\u2006": " ", "\u2007": " ", "\u2008": " ",
    "\u2009": " ", "\u200a": " ", "\u205f": " ", "\u3000": " ",
    "\u2028": " ", "\u2029": " ",
    "\u2026": "...",
    # The middle dot of Catalan l.l becomes a full stop: that is how Catalan is
    # written where the dot is missing (col.leccio), and keeping it would leave
    # the name outside ASCII for one character.
    "\u00b7": ".",
}


def in_blocks(ch, blocks):
    return any(first <= ord(ch) <= last for first, last in blocks)


def is_combining_mark(ch):
    return COMBINING_MARKS[0] <= ord(ch) <= COMBINING_MARKS[1]


def plain_form(ch):
    """The replacement for one letter of the blocks, or None to leave it alone."""
    if ch in LIGATURES_AND_STROKES:
        return LIGATURES_AND_STROKES[ch]
    decomposed = unicodedata.normalize("NFD", ch)
    if decomposed == ch:
        return None
    base, marks = decomposed[0], decomposed[1:]
    if not marks or not all(is_combining_mark(m) for m in marks):
        raise SystemExit(f"U+{ord(ch):04X} decomposes unexpectedly: {decomposed!r}")
    if base.isascii():
        return base
    # A base that is itself a letter of the table (a-ring, ae, o-stroke, long
    # s) takes that letter's plain form; any other base (ezh) is kept, so the
    # composed letter ends like its decomposed form once the marks are gone.
    return LIGATURES_AND_STROKES.get(base, base)


def default_mapping():
    """Each character of the default table and its replacement, in the order
    the table is built."""
    mapping = {}
    for first, last in LETTER_BLOCKS:
        for code in range(first, last + 1):
            ch = chr(code)
            replacement = plain_form(ch)
            if replacement is not None:
                mapping[ch] = replacement
    for ch in LIGATURES_AND_STROKES:
        if not in_blocks(ch, LETTER_BLOCKS):
            raise SystemExit(f"U+{ord(ch):04X} lies outside the table's blocks")
    for ch, replacement in BEYOND_THE_BLOCKS.items():
        if in_blocks(ch, LETTER_BLOCKS) or ch.isascii():
            raise SystemExit(f"U+{ord(ch):04X} belongs in LIGATURES_AND_STROKES")
        mapping[ch] = replacement
    return mapping


def grouped_lines(mapping):
    """One line per replacement, its characters in code point order."""
    by_replacement = {}
    for ch, replacement in mapping.items():
        by_replacement.setdefault(replacement, []).append(ch)

    # a, A, ae, AE, ..., n, N, 'n, ..., then punctuation, then non-ASCII bases
    def order(replacement):
        letters = "".join(c for c in replacement if c.isalpha())
        case_rank = 0 if letters.islower() else 1 if letters.istitle() else 2
        return (not replacement.isascii(), not letters, letters.lower(), letters != replacement,
                case_rank, replacement)

    return [r + "=" + "".join(sorted(chars)) for r, chars in
            sorted(by_replacement.items(), key=lambda item: order(item[0]))]


def table_lines():
    lines = grouped_lines(default_mapping())
    marks = "".join(chr(c) for c in range(COMBINING_MARKS[0], COMBINING_MARKS[1] + 1))
    lines.append(DELETE + "=" + marks)
    for code in INVISIBLE:
        if unicodedata.category(chr(code)) != "Cf":
            raise SystemExit(f"U+{code:04X} is no format character")
    lines.append(DELETE + "=" + "".join(chr(c) for c in INVISIBLE))
    return lines


# --- The ASCII table (--ascii) ---------------------------------------------
#
# Each character alone, as ICU's "Any-Latin; Latin-ASCII" writes it. A table
# knows one character at a time, so ICU's rules that look at neighbours
# cannot be written in it; the docstring above, and --measure, say how
# close it comes.

ASCII_PATH = REPO / "data" / "glyphwash-ascii.ini"
ASCII_TRANSLITERATOR = "Any-Latin; Latin-ASCII"
# Debian's python3-icu is importable by the system's interpreter only.
SYSTEM_PYTHON = "/usr/bin/python3"
SKIPPED = 77  # the exit status ctest reads as a skipped test

# The scripts, each by its blocks. Devanagari is left out: ICU writes each
# consonant with its inherent vowel and each vowel sign as a mark of its own
# ("ka" and "i" alone, "ki" together), so every syllable with a vowel sign
# would come out wrong.
SCRIPT_BLOCKS = (
    ("Greek", 0x0370, 0x03FF),
    ("Greek Extended", 0x1F00, 0x1FFF),  # polytonic letters, composed
    ("Cyrillic", 0x0400, 0x04FF),
    ("Armenian", 0x0530, 0x058F),
    ("Hebrew", 0x0590, 0x05FF),
    ("Arabic", 0x0600, 0x06FF),
    ("Georgian", 0x10A0, 0x10FF),
    ("Hiragana", 0x3040, 0x309F),
    ("Katakana", 0x30A0, 0x30FF),
    ("CJK Unified Ideographs", 0x4E00, 0x9FFF),
    ("Hangul Syllables", 0xAC00, 0xD7A3),
)
# The symbol blocks whose characters take ICU's plain form (or, where ICU has
# none, their compatibility form: superscript two is 2, circled one is 1).
SYMBOL_BLOCKS = (
    ("Latin-1 Supplement, its symbols", 0x00A0, 0x00BF),
    ("Latin-1 Supplement, the multiplication sign", 0x00D7, 0x00D7),
    ("General Punctuation", 0x2000, 0x206F),
    ("Superscripts and Subscripts", 0x2070, 0x209F),
    ("Currency Symbols", 0x20A0, 0x20CF),
    ("Letterlike Symbols", 0x2100, 0x214F),
    ("Number Forms", 0x2150, 0x218F),
    ("Mathematical Operators", 0x2200, 0x22FF),
    ("Enclosed Alphanumerics", 0x2460, 0x24FF),
    ("CJK Symbols and Punctuation", 0x3000, 0x303F),
    ("Enclosed CJK Letters and Months", 0x3200, 0x32FF),
    ("CJK Compatibility", 0x3300, 0x33FF),
    ("Halfwidth and Fullwidth Forms", 0xFF00, 0xFFEF),
)
# Beyond REFUSED, what FAT and NTFS volumes and SMB shares refuse in a name:
# the ASCII table is for the media that want plain names (a car stereo's
# FAT stick), so it writes none of these either. A fullwidth "？" stays as it
# is rather than becoming a name the stick cannot hold.
WINDOWS_REFUSED = frozenset("<>:|?*")
# What a refused character in ICU's plain form becomes: the double quote the
# apostrophe, as the default table writes quotation marks; a slash (of a
# fraction, "c/o") a hyphen.
REFUSED_SWAPS = {'"': "'", "/": "-", "\\": "-"}
# Letters ICU leaves outside ASCII: hamza and ain are written as the
# apostrophe, as in ASCII romanized Arabic; schwa as e, as the default table
# writes it.
ICU_LEFTOVERS = {"\u02be": "'", "\u02bf": "'", "\u018f": "E", "\u0259": "e", "\u02cc": "",
                 "\u207f": "n"}
# The sign ICU puts before a small kana alone ("~ya"), not part of its sound.
SMALL_KANA_SIGN = "~"
# A letter each script's marks are tried on, for a mark ICU writes only
# beside a letter (an Arabic fatha alone stays, after beh it is "a").
MARK_BASES = {"Hebrew": "\u05d1", "Arabic": "\u0628"}

# Characters of the script blocks whose form is chosen by hand; DELETE
# deletes, None leaves the character as it is.
SCRIPT_FORMS = {
    # The small tsu doubles the consonant after it (gakkou, chotto, kitte);
    # alone ICU writes "~tsu". "t" comes closest on real words: "tt" is the
    # most frequent doubling, by far (the -tte, -tta forms of verbs).
    "\u3063": "t", "\u30c3": "t",
    # The prolonged sound mark lengthens the vowel before it, which ICU
    # writes as a macron and Latin-ASCII drops (koohii -> kohi).
    "\u30fc": DELETE,
    # Iteration marks repeat the kana before them: no form of their own.
    "\u309d": None, "\u309e": None, "\u30fd": None, "\u30fe": None,
    # The tatweel only stretches a word.
    "\u0640": DELETE,
    # Hebrew maqaf (a hyphen), geresh and gershayim (the marks of an
    # abbreviation or a borrowed sound).
    "\u05be": "-", "\u05f3": "'", "\u05f4": "'",
    # Arabic comma and semicolon; the question mark is refused on FAT.
    "\u060c": ",", "\u061b": ";",
    # Armenian yiwn is (but in old spelling) the second letter of "ու", the
    # sound u, which ICU writes "u" and alone "w"; "ou" reads as u.
    "\u0582": "u",
    # Armenian apostrophe, comma, hyphen.
    "\u055a": "'", "\u055d": ",", "\u058a": "-",
    # Letters only Serbian and Macedonian write, which ICU writes as one
    # Latin letter without its mark (lj as l, dz as d): their own Latin
    # alphabets write lj, nj, dz (dž), dj (đ) for them, and so do their
    # speakers in ASCII (ljubav, Djokovic).
    "\u0409": "Lj", "\u0459": "lj", "\u040a": "Nj", "\u045a": "nj",
    "\u040f": "Dz", "\u045f": "dz", "\u0402": "Dj", "\u0452": "dj",
    # Greek upsilon: ICU writes it "y" alone and "u" after a, e, o (the
    # diphthongs "ου", "αυ", "ευ", far more frequent than upsilon alone).
    "\u03c5": "u", "\u03a5": "U",
    # Greek question mark (a semicolon) and ano teleia.
    "\u037e": ";", "\u0387": ";",
}
# Symbols chosen by hand: where ICU has no plain form, or one with a refused
# character that REFUSED_SWAPS would not make readable.
SYMBOL_FORMS = {
    "\u00ab": "'", "\u00bb": "'", "\u2039": "'", "\u203a": "'",  # guillemets
    "\u300a": "'", "\u300b": "'", "\u3008": "'", "\u3009": "'",  # CJK angle brackets
    "\u300c": "'", "\u300d": "'", "\u300e": "'", "\u300f": "'",  # CJK corner brackets
    "\u301d": "'", "\u301e": "'", "\u301f": "'",
    "\u3010": "[", "\u3011": "]", "\u3016": "[", "\u3017": "]", "\u301c": "~",
    "\u00a2": "c", "\u00a3": "GBP", "\u00a5": "JPY", "\u20ac": "EUR", "\u20bd": "RUB",
    "\u20a9": "KRW", "\u20b4": "UAH", "\u20aa": "ILS", "\u20ba": "TL", "\u20b9": "Rs",
    "\u2122": "TM", "\u2120": "SM", "\u00b0": "deg", "\u00b5": "u", "\u00d7": "x",
    "\u00b1": "+-", "\u2213": "-+", "\u00aa": "a", "\u00ba": "o", "\u00b4": "'",
    "\u2103": "degC", "\u2109": "degF", "\u2116": "No",
    "\uff6f": "t", "\uff70": DELETE,  # the halfwidth small tsu and prolonged sound mark
    "\u00a9": "(c)",  # as written in ASCII text; ICU writes "(C)"
    "\u210c": "H",  # black-letter H, which ICU writes "x"
    "\u3207": None,  # a parenthesized silent consonant, "()" to ICU
}


def block_of(ch, blocks):
    for name, first, last in blocks:
        if first <= ord(ch) <= last:
            return name
    return None


def ascii_form(text):
    """ICU's output as the table may write it, or None where it cannot."""
    if len(text) > 1 and text.startswith(SMALL_KANA_SIGN):
        text = text[1:]
    cleaned = []
    for c in unicodedata.normalize("NFD", text):
        if unicodedata.combining(c):
            continue
        cleaned.append(ICU_LEFTOVERS.get(c, REFUSED_SWAPS.get(c, c)))
    return "".join(cleaned)


def writable(replacement):
    """Whether a replacement may stand in the table: ASCII, printable, none
    of the refused characters, and not ending in a dot or a space, which
    would end a name that way (Windows and FAT drop or refuse those)."""
    return (replacement.isascii() and replacement.isprintable()
            and not any(c in REFUSED or c in WINDOWS_REFUSED for c in replacement)
            and not replacement.endswith((".", " ")))


def script_form(ch, script, transliterate):
    if ch in SCRIPT_FORMS:
        return SCRIPT_FORMS[ch]
    # A letter with marks takes its base letter's form by hand, as the base
    # alone would (upsilon with tonos as upsilon).
    base = unicodedata.normalize("NFD", ch)[0]
    if base != ch and isinstance(SCRIPT_FORMS.get(base), str) and SCRIPT_FORMS[base] != DELETE:
        return SCRIPT_FORMS[base]
    category = unicodedata.category(ch)
    text = transliterate(ch)
    if category == "Mn":
        base = MARK_BASES.get(script)
        if base and (text == ch or not ascii_form(text).isascii()):
            together, alone = transliterate(base + ch), transliterate(base)
            if together.startswith(alone):
                text = together[len(alone):]
        # A mark that ICU writes as nothing, or not at all (cantillation,
        # Quranic annotation), is deleted: a name needs none.
        form = ascii_form(text)
        return form if form and writable(form) else DELETE
    if text == ch:
        return None  # ICU does not transliterate it
    form = ascii_form(text)
    # A capital alone is all capitals to ICU (theta "TH"); in a word it is
    # mostly its first letter (Thessaloniki), so it is written that way.
    if category == "Lu" and len(form) > 1 and form.isupper():
        form = form[0] + form[1:].lower()
    return form if form and writable(form) else None


def symbol_form(ch, transliterate):
    if ch in SYMBOL_FORMS:
        return SYMBOL_FORMS[ch]
    text = transliterate(ch)
    if text == ch:
        text = unicodedata.normalize("NFKC", ch)
        if text == ch:
            return None
    form = ascii_form(text)
    return form if form and writable(form) else None


def ascii_mapping(transliterate):
    """The characters the ASCII table adds to the default's, each with its
    replacement (DELETE to delete)."""
    default = default_mapping()
    taken = set(default) | {chr(c) for c in range(COMBINING_MARKS[0], COMBINING_MARKS[1] + 1)}
    taken |= {chr(c) for c in INVISIBLE}
    mapping = {}
    for is_script, blocks in ((True, SCRIPT_BLOCKS), (False, SYMBOL_BLOCKS)):
        for name, first, last in blocks:
            for code in range(first, last + 1):
                ch = chr(code)
                # Spaces and format characters are the default table's.
                if ch in taken or ch.isascii() or unicodedata.category(ch) in (
                        "Cn", "Cc", "Cf", "Co", "Cs", "Zs", "Zl", "Zp"):
                    continue
                form = (script_form(ch, name, transliterate) if is_script
                        else symbol_form(ch, transliterate))
                if form is not None:
                    mapping[ch] = form
    for forms, blocks in ((SCRIPT_FORMS, SCRIPT_BLOCKS), (SYMBOL_FORMS, SYMBOL_BLOCKS)):
        for ch in forms:
            if ch in taken:
                raise SystemExit(f"U+{ord(ch):04X} is the default table's already")
            if block_of(ch, blocks) is None:
                raise SystemExit(f"U+{ord(ch):04X} lies outside its blocks")
    return mapping


def ascii_table_lines(transliterate):
    """The default table's lines as they are, then the lines for the other
    scripts and the symbols: no character is on two lines, so the default's
    results stay as they are."""
    added = ascii_mapping(transliterate)
    lines = table_lines()
    lines += grouped_lines({ch: r for ch, r in added.items() if r != DELETE})
    deleted = sorted(ch for ch, r in added.items() if r == DELETE)
    lines.append(DELETE + "=" + "".join(deleted))
    return lines


def header_lines(unicode_version):
    return [
        f"; generated by scripts/make_table.py from Unicode {unicode_version} data",
        "; each line replaces every character after its first equals sign",
        "; by the text before it, and a lone < deletes them",
        "; the first line holding a character decides: put your own lines on top",
        "; lines without an equals sign, like these, change nothing",
    ]


ASCII_FIRST_LINE = "; generated by scripts/make_table.py --ascii from ICU {icu} data"


def ascii_header_lines(icu_version):
    return [
        ASCII_FIRST_LINE.format(icu=icu_version),
        "; and Unicode " + unicodedata.unidata_version + " data: the default table's lines, then",
        "; the letters of the other scripts and the symbols, each alone as ICU's",
        "; " + ASCII_TRANSLITERATOR + " writes it, so that every name becomes ASCII",
    ] + header_lines(unicodedata.unidata_version)[1:]


def encode(header, lines):
    for line in header:
        if "=" in line:
            raise SystemExit(f"header line would be active: {line!r}")
    for line in lines:
        replacement = line.split("=", 1)[0]
        refused = [ch for ch in replacement if ch in REFUSED]
        if refused:
            raise SystemExit(f"line {line!r} would write the refused {refused!r}")
    seen = {}
    for number, line in enumerate(lines):
        for ch in line.split("=", 1)[1]:
            if ch in seen:
                raise SystemExit(f"U+{ord(ch):04X} on two lines: {seen[ch]} and {number}")
            seen[ch] = number
    text = "\r\n".join(header + lines) + "\r\n"
    return b"\xef\xbb\xbf" + text.encode("utf-8")


def render(unicode_version=unicodedata.unidata_version):
    return encode(header_lines(unicode_version), table_lines())


def render_ascii(icu):
    transliterator = icu.Transliterator.createInstance(ASCII_TRANSLITERATOR)
    lines = ascii_table_lines(transliterator.transliterate)
    for line in lines[len(table_lines()):]:
        replacement = line.split("=", 1)[0]
        if replacement != DELETE and not writable(replacement):
            raise SystemExit(f"line {line!r} writes what a name cannot hold")
    return encode(ascii_header_lines(icu.ICU_VERSION), lines)


def committed_version(data):
    """The Unicode version named in a table file's first line, or None."""
    first = data.split(b"\r\n", 1)[0].decode("utf-8-sig", errors="replace")
    prefix, suffix = "; generated by scripts/make_table.py from Unicode ", " data"
    if first.startswith(prefix) and first.endswith(suffix):
        return first[len(prefix):-len(suffix)]
    return None


def read_table(path):
    try:
        return path.read_bytes()
    except OSError as error:
        print(f"{path}: {error}", file=sys.stderr)
        return None


def check(path):
    data = read_table(path)
    if data is None:
        return 1
    expected = render()
    if data == expected:
        return 0
    # Decompositions of assigned characters never change, so a table written
    # from another Unicode version differs only in the version it names.
    version = committed_version(data)
    if version and version != unicodedata.unidata_version and data == render(version):
        print(f"{path}: written from Unicode {version}, matches this Python's "
              f"{unicodedata.unidata_version} data line for line")
        return 0
    print(f"{path} differs from what scripts/make_table.py writes; "
          f"run: python3 scripts/make_table.py {path}", file=sys.stderr)
    return 1


def check_ascii(path, icu):
    data = read_table(path)
    if data is None:
        return 1
    if data == render_ascii(icu):
        return 0
    # Another ICU reads some ideographs otherwise: a table written from
    # another version is only compared where that version is.
    first = data.split(b"\r\n", 1)[0].decode("utf-8-sig", errors="replace")
    if first != ASCII_FIRST_LINE.format(icu=icu.ICU_VERSION) and first.startswith(
            ASCII_FIRST_LINE.split("{", 1)[0]):
        print(f"{path}: {first[2:]}; this machine has ICU {icu.ICU_VERSION}, "
              f"so it cannot be compared here")
        return SKIPPED
    print(f"{path} differs from what scripts/make_table.py --ascii writes; "
          f"run: python3 scripts/make_table.py --ascii {path}", file=sys.stderr)
    return 1


# --- How close the ASCII table comes to ICU (--measure) ----------------------
#
# Each word is written by the table and by ICU's transliterator on the whole
# word. Words come from the hunspell dictionaries where Debian's package is
# there (hunspell-ru and the others below; up to MEASURED_WORDS of each,
# spread over the dictionary), and from SAMPLE_WORDS besides.

HUNSPELL_DICTIONARIES = {
    "Russian": "ru_RU", "Ukrainian": "uk_UA", "Bulgarian": "bg_BG", "Serbian": "sr_RS",
    "Greek": "el_GR", "Hebrew": "he_IL", "Arabic": "ar",
}
HUNSPELL_FOLDER = pathlib.Path("/usr/share/hunspell")
MEASURED_WORDS = 5000
# Real words of each script, common ones and those whose letters need ICU's
# look at their neighbours (the same words data/ascii_table_test.cpp checks).
SAMPLE_WORDS = {
    "Russian": "Москва Россия привет спасибо музыка фотография документ письмо книга Чехов "
               "Жуков щука школа Юрий Тверь день ёлка Пушкин объявление",
    "Ukrainian": "Київ Україна Львів Харків Одеса дякую привіт пісня їжак Гоголь ґанок "
                 "євро життя щастя кохання вишня Дніпро хліб",
    "Bulgarian": "София България Пловдив Варна здравей благодаря къща път ябълка щастие "
                 "снимка планина море хляб любов училище",
    "Serbian": "Београд Србија Ниш хвала здраво љубав њега ђак ћерка џеп Шабац Чачак "
               "жена песма Јован Драгана",
    "Greek": "Αθήνα Ελλάδα Θεσσαλονίκη Κύπρος καλημέρα ευχαριστώ μουσική φωτογραφία "
             "αυτοκίνητο ουρανός θάλασσα ψυχή χαρά Κρήτη Ηράκλειο γυναίκα παιδί ήλιος",
    "Hebrew": "שלום ירושלים ישראל תודה מוזיקה ספר בית אהבה מים לחם שמש חבר תמונה "
              "משפחה עבודה שיר ילד חיפה",
    "Arabic": "القاهرة مصر بيروت دمشق بغداد شكرا مرحبا كتاب موسيقى صورة بيت ماء شمس "
              "قمر مدرسة صديق عمل أغنية محمد",
    "Armenian": "Երևան Հայաստան բարև շնորհակալություն գիրք ջուր հաց մայր հայր քաղաք "
                "սեր արև լուսին ծով տուն երգ դպրոց ընկեր Գյումրի Սևան",
    "Georgian": "თბილისი საქართველო ქუთაისი ბათუმი გამარჯობა მადლობა სახლი წყალი პური "
                "დედა მამა წიგნი მეგობარი სიყვარული მზე მთვარე ზღვა სიმღერა სკოლა ღვინო",
    "Chinese": "北京 上海 中国 东京 你好 谢谢 音乐 照片 电影 文件 学校 朋友 老师 工作 报告 "
               "日记 视频 图片 歌曲 西安",
    "Japanese kana": "ひらがな カタカナ さくら ありがとう こんにちは がっこう ちょっと きって "
                     "とうきょう しゃしん コーヒー テレビ パソコン ファイル ゲーム アニメ "
                     "ミュージック ラーメン おんがく ねこ",
    "Korean": "서울 한국 한국어 안녕하세요 감사합니다 사진 음악 영화 학교 친구 부산 김치 "
              "사랑 노래 문서 가족 여행 일기 회사 대한민국",
}


def dictionary_words(name):
    """Up to MEASURED_WORDS words of a hunspell dictionary, spread over it."""
    dic, aff = (HUNSPELL_FOLDER / (name + ext) for ext in (".dic", ".aff"))
    if not dic.exists() or not aff.exists():
        return []
    encoding = "utf-8"
    for line in aff.read_bytes().decode("latin-1").splitlines():
        if line.startswith("SET"):
            encoding = {"ISO8859-7": "iso8859-7"}.get(line.split()[1], line.split()[1])
            break
    words = []
    for line in dic.read_bytes().decode(encoding, errors="replace").splitlines()[1:]:
        word = unicodedata.normalize("NFC", line.split("/", 1)[0].split("\t", 1)[0].strip())
        if len(word) > 1 and all(c.isalpha() or unicodedata.combining(c) for c in word) \
                and not word.isascii():
            words.append(word)
    step = max(1, len(words) // MEASURED_WORDS)
    return words[::step][:MEASURED_WORDS]


def table_filter(lines):
    """The table's proposal for a name, as the program makes it: composed,
    then each character by the first line that holds it."""
    action = {}
    for line in lines:
        replacement, chars = line.split("=", 1)
        for ch in chars:
            action.setdefault(ch, "" if replacement == DELETE else replacement)
    return lambda name: "".join(action.get(c, c) for c in unicodedata.normalize("NFC", name))


def measure(icu):
    transliterate = icu.Transliterator.createInstance(ASCII_TRANSLITERATOR).transliterate
    propose = table_filter(ascii_table_lines(transliterate))
    loose = str.maketrans("", "", " -'\"")
    print("Words the ASCII table writes as ICU's " + ASCII_TRANSLITERATOR + " does on the whole\n"
          "word: exactly; as the table must write ICU's form (no double quote);\n"
          "the same letters, spaces, hyphens and apostrophes aside. e.g. word: table / ICU")
    print(f"{'script':14} {'words':>5} {'exact':>6} {'written':>8} {'letters':>8}  source")
    for script, sample in SAMPLE_WORDS.items():
        dictionary = HUNSPELL_DICTIONARIES.get(script)
        words = dictionary_words(dictionary) if dictionary else []
        source = f"hunspell {dictionary}" if words else "SAMPLE_WORDS"
        words += sample.split()
        exact = written = letters = 0
        misses = []
        for word in words:
            ours, theirs = propose(word), transliterate(word)
            exact += ours == theirs
            # ICU's word as the table must write it: its refused double
            # quote the apostrophe, its leftover letters (ain) too.
            theirs = ascii_form(theirs)
            written += ours == theirs
            letters += ours.translate(loose) == theirs.translate(loose)
            if ours != theirs and len(misses) < 3:
                misses.append(f"{word}: {ours} / {theirs}")
        print(f"{script:14} {len(words):5} {exact / len(words):6.1%} {written / len(words):8.1%} "
              f"{letters / len(words):8.1%}  {source}" + (", e.g. " if misses else "")
              + "; ".join(misses))
    return 0


def import_icu():
    """PyICU, from this interpreter or, when it has none, the system's (a
    Python of one's own, e.g. from pyenv, does not see Debian's package).
    None, with the reason printed, where neither has it."""
    try:
        import icu  # pylint: disable=import-outside-toplevel
        return icu
    except ImportError:
        pass
    if (os.path.exists(SYSTEM_PYTHON)
            and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON)
            and not os.environ.get("GLYPHWASH_MAKE_TABLE_REEXEC")):
        os.environ["GLYPHWASH_MAKE_TABLE_REEXEC"] = "1"
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, __file__] + sys.argv[1:])
    print("PyICU cannot be imported (Debian package python3-icu)", file=sys.stderr)
    return None


def main():
    parser = argparse.ArgumentParser(description="Writes a substitution table.")
    parser.add_argument("--check", action="store_true",
                        help="compare PATH with what would be written instead of writing it")
    parser.add_argument("--ascii", action="store_true",
                        help="the ASCII table (default PATH: data/glyphwash-ascii.ini)")
    parser.add_argument("--measure", action="store_true",
                        help="print, per script, how many real words the ASCII table "
                             "writes as ICU does")
    parser.add_argument("path", nargs="?", type=pathlib.Path)
    args = parser.parse_args()
    if not (args.ascii or args.measure):
        path = args.path or DEFAULT_PATH
        if args.check:
            return check(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(render())
        return 0
    icu = import_icu()
    if icu is None:
        return SKIPPED if args.check else 1
    if args.measure:
        return measure(icu)
    path = args.path or ASCII_PATH
    if args.check:
        return check_ascii(path, icu)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(render_ascii(icu))
    return 0


if __name__ == "__main__":
    sys.exit(main())
