#pragma once

#include <QString>

#include "util/translation.h"

// The window's forms of Tr, TrC and TrN (util/translation.h), as QString.
// A QTr text with %1 ... is filled with QString::arg, all arguments in one
// call (.arg(a, b)), so that a name holding "%2" stays as it is.
namespace glyphwash {

inline QString QTr(const char* text) { return QString::fromStdString(TrU8(text)); }
inline QString QTrC(const char* context, const char* text) {
  return QString::fromStdString(TrCU8(context, text));
}
inline QString QTrN(const char* singular, const char* plural, unsigned long n) {
  return QString::fromStdString(TrNU8(singular, plural, n));
}

// The window's start of translation, once its QApplication exists (which
// has set the locale from the environment): the catalogues beside the
// program (StartTranslation), and Qt's own texts (the line editor's menu,
// the standard buttons) from Qt's translations for the language gettext
// chooses: the first of LANGUAGE's list, else the LC_MESSAGES locale's, that
// the program has a catalogue for; none in the C locale or without such a
// catalogue, where gettext too keeps the English texts.
// QLocale stays the system's: the language of the words says nothing of how
// numbers are written. Returns the language Qt's texts were loaded for,
// empty for none.
QString StartWindowTranslation(std::u16string_view executable_path);

}  // namespace glyphwash
