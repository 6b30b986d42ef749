/*
 * Shows the installer's informing boxes, each with only OK, the application's title as caption,
 * and a warning or error icon.
 */
#include "wizard/warning.h"

#include "platform/types.h"
#include "toolkit/application.h"

namespace wizard {

void Warn(std::string_view text) {
  // The box's answer is discarded, since OK is its only button.
  toolkit::Application& app = toolkit::Application::Instance();
  (void)app.MessageBox(text, app.Title(), platform::mb::kOk | platform::mb::kIconWarning);
}

void ShowError(std::string_view text) {
  toolkit::Application& app = toolkit::Application::Instance();
  (void)app.MessageBox(text, app.Title(), platform::mb::kOk | platform::mb::kIconError);
}

}  // namespace wizard
