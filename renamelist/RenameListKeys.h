#pragma once

#include <Qt>

namespace glyphwash {

// What a key does to the rename list's mode.
enum class KeyEffect {
  RowSelect,  // enter row-select mode and repaint
  None,       // no change
  Toggle,     // Enter: row-select mode <-> edit mode
  Edit,       // leave row-select mode for the new-name cell; no change in edit mode
};

// The effect of a key as Qt reports it. Keys not named (letters, digits,
// punctuation, Space, Tab, F2, media keys, Qt::Key_unknown for text an input
// method composed, ...) are "any other key": Edit. No effect depends on the
// modifiers: Ctrl+A edits as A does.
KeyEffect EffectOfKey(Qt::Key key);

}  // namespace glyphwash
