#pragma once

namespace glyphwash {

// Key codes as the rename list's mode switching counts keys: the virtual-key
// codes of the desktop the program was first written for. Letters and digits
// are their upper-case character codes.
namespace vk {
constexpr int kCancel = 3;
constexpr int kBack = 8;
constexpr int kTab = 9;
constexpr int kClear = 12;
constexpr int kReturn = 13;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kMenu = 18;  // Alt
constexpr int kPause = 19;
constexpr int kCapital = 20;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kPrior = 33;
constexpr int kNext = 34;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kSelect = 41;
constexpr int kPrint = 42;
constexpr int kExecute = 43;
constexpr int kInsert = 45;
constexpr int kDelete = 46;
constexpr int kHelp = 47;
constexpr int kLWin = 91;
constexpr int kRWin = 92;
constexpr int kApps = 93;
constexpr int kF1 = 112;
constexpr int kF2 = 113;
constexpr int kF24 = 135;
constexpr int kNumLock = 144;
constexpr int kScroll = 145;
}  // namespace vk

// The code of a Qt key (Qt::Key). Keys without a code of their own here
// (punctuation, media keys, ...) give 0, which counts as "any other key".
int VirtualKeyCode(int qt_key);

// What a key does to the rename list's mode.
enum class KeyEffect {
  RowSelect,  // enter row-select mode and repaint
  None,       // no change
  Toggle,     // Enter: row-select mode <-> edit mode
  Edit,       // leave row-select mode for the new-name cell; no change in edit mode
};

KeyEffect EffectOfKey(int code);

}  // namespace glyphwash
