// The wizard window's layout: every control with its place, size, text,
// font and settings, in creation order (parents before children).
#pragma once

#include <string_view>
#include <vector>

#include "platform/native_ui.h"

namespace wizard {

struct ControlLayout {
  std::string_view parent;  // empty for the window itself
  platform::WidgetSpec spec;  // spec.name is the control's name
};

const std::vector<ControlLayout>& FormLayout();
// The layout of one control by name; aborts on an unknown name (a
// programming error caught by every test that builds the window).
const platform::WidgetSpec& LayoutOf(std::string_view name);

}  // namespace wizard
