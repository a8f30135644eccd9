#include "renamelist/RenameListKeys.h"

namespace glyphwash {

KeyEffect EffectOfKey(Qt::Key key) {
  switch (key) {
    // Keys that move between rows, or leave the cell, or ask for something
    // the list does not do: the list goes to its rows.
    case Qt::Key_Cancel:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Meta:  // what X11 reports for either Windows key
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Menu:
    case Qt::Key_F1:
      return KeyEffect::RowSelect;
    // Modifiers, locks, and keys that move within the cell or act on its
    // text: the mode stays.
    case Qt::Key_Backspace:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Print:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return KeyEffect::None;
    case Qt::Key_Return:
    case Qt::Key_Enter:  // the keypad's
      return KeyEffect::Toggle;
    default:
      break;
  }
  // F3 to F24; F2 is an ordinary key that opens the editor, and the F-keys
  // beyond F24, which few keyboards have, are any other key.
  if (key >= Qt::Key_F3 && key <= Qt::Key_F24) return KeyEffect::RowSelect;
  return KeyEffect::Edit;
}

}  // namespace glyphwash
