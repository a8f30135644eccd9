#include "util/InterfaceFont.h"

#include <QFont>
#include <QWidget>

namespace glyphwash {

void UseInterfaceFont([[maybe_unused]] QWidget* widget, [[maybe_unused]] const char* windows_family,
                      [[maybe_unused]] int windows_points) {
#if defined(_WIN32)
  QFont font = widget->font();
  font.setFamilies({QString::fromLatin1(windows_family)});
  if (windows_points > 0) font.setPointSize(windows_points);
  widget->setFont(font);
#endif
}

}  // namespace glyphwash
