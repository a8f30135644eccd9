#!/usr/bin/env python3
"""Makes the pseudo-translation en@pseudo from the template: every text
accented and lengthened by 40 % between brackets, "Apply" -> "[Àƥƥļý ~~]",
so that a window test sees at once a text nobody marked (it stays plain) and
a layout that cuts a longer translation. Placeholders (%1), mnemonics (&x),
escapes and line breaks stay as they are, and the text stays readable.

Usage: pseudo.py TEMPLATE.pot OUTPUT.po
"""
import re
import sys

ACCENTED = dict(zip(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "àƀçđéƒĝĥíĵķļɱñöƥqŕšţüvŵxýžÀßÇĐÉƑĜĤÍĴĶĻMÑÖƤQŔŠŢÜVŴXÝŽ"))

# What stays whole: a placeholder, a mnemonic's letter, an escape.
KEEP = re.compile(r"%\d|&.|\\.")


def pseudo(text):
    if not text:
        return text
    out = []
    pos = 0
    for match in KEEP.finditer(text):
        out.append("".join(ACCENTED.get(c, c) for c in text[pos:match.start()]))
        out.append(match.group(0))
        pos = match.end()
    out.append("".join(ACCENTED.get(c, c) for c in text[pos:]))
    # Lengthened within each line: a line break stays where it is, so a
    # text of several lines keeps them.
    lines = "".join(out).split("\\n")
    longer = []
    for line in lines:
        if not line:
            longer.append(line)
            continue
        plain = len(KEEP.sub("x", line))
        pad = max(1, round(plain * 0.4) - 2)
        longer.append("[" + line + " " + "~" * pad + "]")
    return "\\n".join(longer)


def entries(text):
    """The template's entries: lists of lines."""
    return [block.split("\n") for block in text.strip().split("\n\n")]


def field(lines, name):
    """The joined string of a field (msgid, msgid_plural), or None."""
    value = None
    for line in lines:
        if line.startswith(name + " "):
            value = line[len(name) + 2:-1]
        elif value is not None and line.startswith('"'):
            value += line[1:-1]
        elif value is not None:
            break
    return value


def quoted(text):
    return '"' + text + '"'


def main(template, output):
    with open(template, encoding="utf-8") as f:
        blocks = entries(f.read())
    out = ['msgid ""', 'msgstr ""',
           quoted("Project-Id-Version: glyphwash\\n"),
           quoted("PO-Revision-Date: 2027-01-01 00:00+0000\\n"),
           quoted("Last-Translator: po/pseudo.py\\n"),
           quoted("Language-Team: none\\n"),
           quoted("MIME-Version: 1.0\\n"),
           quoted("Content-Type: text/plain; charset=UTF-8\\n"),
           quoted("Content-Transfer-Encoding: 8bit\\n"),
           quoted("Language: en@pseudo\\n"),
           quoted("Plural-Forms: nplurals=2; plural=(n != 1);\\n"), ""]
    for lines in blocks:
        msgid = field(lines, "msgid")
        if not msgid:
            continue  # the header
        context = field(lines, "msgctxt")
        plural = field(lines, "msgid_plural")
        flags = [line for line in lines if line.startswith("#,")]
        out.extend(flags)
        if context is not None:
            out.append("msgctxt " + quoted(context))
        out.append("msgid " + quoted(msgid))
        if plural is None:
            out.append("msgstr " + quoted(pseudo(msgid)))
        else:
            out.append("msgid_plural " + quoted(plural))
            out.append("msgstr[0] " + quoted(pseudo(msgid)))
            out.append("msgstr[1] " + quoted(pseudo(plural)))
        out.append("")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
