#include "util/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>
#include <clocale>

namespace glyphwash {

namespace {

// The languages gettext looks up, in its order: LANGUAGE's list, unless the
// locale is C (where gettext ignores it), else the LC_MESSAGES locale's
// name; without the character set ("de_DE.UTF-8" -> "de_DE").
QStringList MessageLanguages() {
#if defined(LC_MESSAGES)
  const char* locale = std::setlocale(LC_MESSAGES, nullptr);
#else
  const char* locale = std::setlocale(LC_ALL, nullptr);
#endif
  const QString name = QString::fromLocal8Bit(locale != nullptr ? locale : "C");
  if (name == u"C" || name == u"POSIX" || name.startsWith(u"C.")) return {};
  QStringList languages;
  const QString list = qEnvironmentVariable("LANGUAGE");
  for (const QString& language : list.split(u':', Qt::SkipEmptyParts)) languages << language;
  languages << name;
  for (QString& language : languages) language = language.section(u'.', 0, 0);
  return languages;
}

}  // namespace

QString StartWindowTranslation(std::u16string_view executable_path) {
  StartTranslation(executable_path);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const QString& language : MessageLanguages()) {
    // gettext's own choice: the first language it has a catalogue for, as
    // given or without its country ("de_AT" -> "de"). Qt's texts follow it;
    // where gettext has none, both stay English.
    const QString base = language.section(u'@', 0, 0).section(u'_', 0, 0);
    if (!HasCatalogue(language.toStdString()) && !HasCatalogue(base.toStdString())) continue;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // load() falls back from "qtbase_de_AT" to "qtbase_de" itself.
    if (translator->load(QStringLiteral("qtbase_") + language, folder)) {
      QCoreApplication::installTranslator(translator);
      return language;
    }
    delete translator;
    return {};
  }
  return {};
}

}  // namespace glyphwash
