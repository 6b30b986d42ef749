// The one application object: title, COM for the main thread, the message
// loop, message boxes, and the dispatch point through which every handler of
// the program runs so that no error ever crosses a native callback.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include "platform/win_macro_guard.h"

namespace toolkit {

enum class CloseAction { kNone, kHide };

class Form;

class Application {
 public:
  static Application& Instance();

  // Initialises COM for the main thread (single-threaded apartment).
  void Initialize();
  // Uninitialises COM when Initialize initialised it.
  void Finalize();

  const std::string& Title() const { return title_; }
  // Also names the program on the task bar, once a platform is installed.
  void SetTitle(std::string_view title);

  // Makes `main_form` the main form, shows it (centred) and runs the message
  // loop until the application is terminated.
  void Run(Form& main_form);
  Form* MainForm() const { return main_form_; }
  void SetMainForm(Form* form) { main_form_ = form; }
  // Pumps every pending message and returns.
  void ProcessMessages();
  // Ends the loop; boxes shown afterwards close at once.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Returns the pressed button (platform::id::*), id::kNone when the box
  // closed at once because the application is terminating.
  int MessageBox(std::string_view text, std::string_view caption, std::uint32_t flags);
  // Plain message dialog: OK, captioned with the title.
  void ShowMessage(std::string_view text);
  // Confirmation dialog: caption "Confirm", question icon, Yes (default) and
  // No, which Esc chooses too; true only for Yes.
  bool Confirm(std::string_view text);
  // Error box: error icon, OK, captioned with the title.
  void ShowException(const std::exception& e);
  // How many errors the dispatch point has reported in this run.
  int ErrorsReported() const { return errors_reported_; }

  // Runs `handler`; any error it raises (std::exception or anything else) is
  // reported in an error box and goes no further.
  void Dispatch(const std::function<void()>& handler) noexcept;
  // Like Dispatch, and tells whether the handler returned normally.
  bool TryDispatch(const std::function<void()>& handler) noexcept;

  // For tests: forget title, terminated state and main form.
  void Reset();

 private:
  Application() = default;
  void ReportUnknown() noexcept;

  std::string title_;
  bool terminated_ = false;
  bool com_initialized_ = false;
  Form* main_form_ = nullptr;
  int errors_reported_ = 0;
};

}  // namespace toolkit
