#pragma once

class QWidget;

namespace glyphwash {

// Gives `widget` the interface font its design names. The faces named are
// the Windows desktop's own, and only there are they set by name; elsewhere
// the widget keeps the application font the platform theme takes from the
// desktop, at the desktop's size, and follows it when it changes.
void UseInterfaceFont(QWidget* widget, const char* windows_family, int windows_points = 0);

}  // namespace glyphwash
