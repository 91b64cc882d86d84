// Measures the texts a built panel draws against the room they are drawn in,
// with the font metrics of the widget that draws them.
#pragma once

#include <string>
#include <vector>

namespace pt {

// One text that does not fit: which control, what part, the text, its size
// and the room it has.
struct Overflow {
  int ctrl;
  std::string part;   // "label", "value", "item", "face", "on", "off"
  std::string text;
  int textWidth, textHeight;
  int roomWidth, roomHeight;
};

// Every label, value, item and face text of the panel's visible or hidden
// controls that is wider or taller than its room.
std::vector<Overflow> overflowingTexts(int panel);

std::string describe(const std::vector<Overflow>& list);

}  // namespace pt
