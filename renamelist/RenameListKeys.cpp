#include "renamelist/RenameListKeys.h"

#include <Qt>

namespace glyphwash {

namespace {

struct KeyCode {
  int qt_key;
  int code;
};

// Qt's keys that have a code of their own, besides letters, digits and F-keys.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Cancel, vk::kCancel},
    {Qt::Key_Backspace, vk::kBack},
    {Qt::Key_Tab, vk::kTab},
    {Qt::Key_Backtab, vk::kTab},
    {Qt::Key_Clear, vk::kClear},
    {Qt::Key_Return, vk::kReturn},
    {Qt::Key_Enter, vk::kReturn},
    {Qt::Key_Shift, vk::kShift},
    {Qt::Key_Control, vk::kControl},
    {Qt::Key_Alt, vk::kMenu},
    {Qt::Key_AltGr, vk::kMenu},
    {Qt::Key_Pause, vk::kPause},
    {Qt::Key_CapsLock, vk::kCapital},
    {Qt::Key_Escape, vk::kEscape},
    {Qt::Key_Space, vk::kSpace},
    {Qt::Key_PageUp, vk::kPrior},
    {Qt::Key_PageDown, vk::kNext},
    {Qt::Key_End, vk::kEnd},
    {Qt::Key_Home, vk::kHome},
    {Qt::Key_Left, vk::kLeft},
    {Qt::Key_Up, vk::kUp},
    {Qt::Key_Right, vk::kRight},
    {Qt::Key_Down, vk::kDown},
    {Qt::Key_Select, vk::kSelect},
    {Qt::Key_Print, vk::kPrint},
    {Qt::Key_Execute, vk::kExecute},
    {Qt::Key_Insert, vk::kInsert},
    {Qt::Key_Delete, vk::kDelete},
    {Qt::Key_Help, vk::kHelp},
    {Qt::Key_Meta, vk::kLWin},  // what X11 reports for either Windows key
    {Qt::Key_Super_L, vk::kLWin},
    {Qt::Key_Super_R, vk::kRWin},
    {Qt::Key_Menu, vk::kApps},
    {Qt::Key_NumLock, vk::kNumLock},
    {Qt::Key_ScrollLock, vk::kScroll},
};

}  // namespace

int VirtualKeyCode(int qt_key) {
  // Letters and digits carry their character code in both tables. Other
  // printable keys do not: Qt's "%" (37) or "." (46) would read as Left or
  // Delete, so they are named in the table or left at 0.
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) ||
      (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) {
    return qt_key;
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return vk::kF1 + (qt_key - Qt::Key_F1);
  for (const KeyCode& entry : kKeyCodes) {
    if (entry.qt_key == qt_key) return entry.code;
  }
  return 0;
}

KeyEffect EffectOfKey(int code) {
  switch (code) {
    case vk::kCancel:
    case vk::kEscape:
    case vk::kPrior:
    case vk::kNext:
    case vk::kUp:
    case vk::kDown:
    case vk::kLWin:
    case vk::kRWin:
    case vk::kApps:
    case vk::kF1:
      return KeyEffect::RowSelect;
    case vk::kBack:
    case vk::kShift:
    case vk::kControl:
    case vk::kMenu:
    case vk::kPause:
    case vk::kCapital:
    case vk::kEnd:
    case vk::kHome:
    case vk::kLeft:
    case vk::kRight:
    case vk::kPrint:
    case vk::kInsert:
    case vk::kDelete:
    case vk::kNumLock:
    case vk::kScroll:
      return KeyEffect::None;
    case vk::kReturn:
      return KeyEffect::Toggle;
    default:
      break;
  }
  // F3 to F24; F2 is an ordinary key that opens the editor.
  if (code > vk::kF2 && code <= vk::kF24) return KeyEffect::RowSelect;
  return KeyEffect::Edit;
}

}  // namespace glyphwash
