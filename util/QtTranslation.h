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

}  // namespace glyphwash

namespace glyphwash {

// The window's start of translation, once its QApplication exists (which
// has set the locale from the environment): the catalogues beside the
// program (StartTranslation), and Qt's own texts (the line editor's menu,
// the standard buttons) from Qt's translations for the same language as
// gettext chooses: the first of LANGUAGE's that Qt has, else LC_MESSAGES's
// locale; none in the C locale, where gettext too keeps the English texts.
// The language's QLocale becomes the default. Returns the language Qt's
// texts were loaded for, empty for none.
QString StartWindowTranslation(std::u16string_view executable_path);

}  // namespace glyphwash
