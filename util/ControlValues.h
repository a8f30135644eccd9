#pragma once

#include "platform/file_system.h"
#include "platform/registry.h"

class QRect;
class QWidget;

namespace glyphwash {

// The values the layout store keeps for each kind of control (the table in
// LayoutStore.h), written and read in a fixed order.
enum class ControlKind { None, Window, Panel, CheckBox, Edit, ListBox, Grid, ListView, FolderTree };

ControlKind KindOfControl(QWidget* control);

// Moves and sizes a window to `wanted` (pos() and size()), fitted wholly
// onto the primary screen's free area at no less than its minimum size: a
// restored layout and the designed one alike. Where it fits it stays.
void PlaceWindowOnScreen(QWidget* window, const QRect& wanted);

// Stop at the first value that cannot be written, or read and applied; what
// came before it stays applied.
bool WriteControlValues(RegistryKey& key, QWidget* control, ControlKind kind);
bool ReadControlValues(const RegistryKey& key, QWidget* control, ControlKind kind,
                       FileSystem& files);

}  // namespace glyphwash
