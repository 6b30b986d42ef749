/*
 * Runs the single Application: COM for the main thread, the title, the message loop through the
 * current platform's native UI, message boxes that are logged with the answer, and the dispatch
 * point that catches handler errors. Run records the main form, so later boxes are owned by it,
 * and checks terminated_, which Terminate sets. Handler errors caught by TryDispatch become error
 * boxes and raise errors_reported_. Initialize and Finalize pair through com_initialized_, and
 * Reset clears the title, the terminated flag, the main form and the count.
 */
#include "toolkit/application.h"

#include "platform/platform.h"
#include "toolkit/form.h"
#include "toolkit/run_log.h"

namespace toolkit {
namespace {

platform::NativeUi& Ui() { return platform::Current().ui(); }

// Names the pressed button for the log. Any id not listed, such as id::kNone from a box closed by
// termination, reads "closed unanswered".
std::string_view AnswerName(int answer) {
  switch (answer) {
    case platform::id::kOk: return "OK";
    case platform::id::kCancel: return "Cancel";
    case platform::id::kAbort: return "Abort";
    case platform::id::kRetry: return "Retry";
    case platform::id::kIgnore: return "Ignore";
    case platform::id::kYes: return "Yes";
    case platform::id::kNo: return "No";
    case platform::id::kTryAgain: return "Try Again";
    case platform::id::kContinue: return "Continue";
    default: return "closed unanswered";
  }
}

}  // namespace

Application& Application::Instance() {
  static Application application;
  return application;
}

// A second call returns at once, so one Finalize balances any number of calls.
void Application::Initialize() {
  if (com_initialized_) return;
  // S_FALSE (already initialised on this thread) still needs its matching
  // uninitialise; a failure (another apartment model) does not.
  com_initialized_ = platform::hr::Succeeded(platform::Current().shell().InitializeCom());
}

// Only undoes a successful Initialize; afterwards Initialize may run again.
void Application::Finalize() {
  if (!com_initialized_) return;
  platform::Current().shell().UninitializeCom();
  com_initialized_ = false;
}

void Application::SetTitle(std::string_view title) {
  title_ = title;
  if (platform::HasCurrent()) Ui().SetApplicationTitle(title_);
}

// terminated_ is checked after Show, so a Terminate before or during Show skips the loop entirely.
void Application::Run(Form& main_form) {
  main_form_ = &main_form;
  main_form.Show();
  if (!terminated_) Ui().RunLoop();
}

void Application::ProcessMessages() { Ui().PumpMessages(); }

void Application::Terminate() {
  terminated_ = true;
  Ui().Quit(0);
}

int Application::MessageBox(std::string_view text, std::string_view caption,
                            std::uint32_t flags) {
  // Boxes are owned by the main form's widget once there is one. Before Run, or after
  // SetMainForm(nullptr), they have no owner.
  const platform::WidgetId owner = main_form_ ? main_form_->Widget() : platform::kNoWidget;
  const int answer = Ui().MessageBox(owner, text, caption, flags);
  // For example, text "Delete?" under caption "Confirm", answered No, logs: Box "Confirm": Delete?
  // -> No.
  if (Logging()) {
    Log(std::string("Box \"") + std::string(caption) + "\": " + std::string(text) + " -> " +
        std::string(AnswerName(answer)));
  }
  return answer;
}

void Application::ShowMessage(std::string_view text) {
  MessageBox(text, title_, platform::mb::kOk);
}

bool Application::Confirm(std::string_view text) {
  return MessageBox(text, "Confirm",
                    platform::mb::kYesNo | platform::mb::kIconQuestion |
                        platform::mb::kDefButton1 | platform::mb::kEscapeAnswersNo) ==
         platform::id::kYes;
}

// The count rises before the box is shown, so a box that throws still counts.
void Application::ShowException(const std::exception& e) {
  ++errors_reported_;
  MessageBox(e.what(), title_, platform::mb::kOk | platform::mb::kIconError);
}

// The box has a try of its own because the function is noexcept: an exception leaving it would end
// the program.
void Application::ReportUnknown() noexcept {
  ++errors_reported_;
  try {
    MessageBox("An unknown error occurred.", title_,
               platform::mb::kOk | platform::mb::kIconError);
  } catch (...) {
    // Nothing is left that could report it; the handler's error stays here.
  }
}

// Returns true only when the handler returned; an empty function counts as returning. If
// ShowException itself throws, the unknown-error box follows, and errors_reported_ rises twice for
// one handler error.
bool Application::TryDispatch(const std::function<void()>& handler) noexcept {
  try {
    if (handler) handler();
    return true;
  } catch (const std::exception& e) {
    try {
      ShowException(e);
    } catch (...) {
      ReportUnknown();
    }
  } catch (...) {
    ReportUnknown();
  }
  return false;
}

void Application::Dispatch(const std::function<void()>& handler) noexcept {
  (void)TryDispatch(handler);
}

void Application::Reset() {
  title_.clear();
  terminated_ = false;
  main_form_ = nullptr;
  errors_reported_ = 0;
}

}  // namespace toolkit
