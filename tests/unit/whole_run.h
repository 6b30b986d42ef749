// The whole installer program on a simulated machine, as WinMain runs it:
// globals, application, window, the message loop, Next through the pages
// and Finish when it is offered; every box answered with its default
// button, as a user who presses Enter would. What the run showed and how it
// ended, for tables of runs that break something on purpose.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "tests/unit/installer_machine.h"
#include "toolkit/application.h"
#include "wizard/unit1.h"

namespace whole_run {

struct Outcome {
  bool escaped = false;  // an error left the program
  bool finish = false;   // Finish was offered
  bool ended = false;    // the program ended (rather than waits on a page)
  std::vector<std::string> boxes;  // "warning", "error", "message", "question"
  std::vector<std::string> texts;  // their texts, in the same order
  std::string outcome;   // e.g. "finished", "waits after error"
};

inline std::string BoxKind(const platform::sim::MessageBoxRecord& box) {
  switch (box.flags & 0xF0u) {
    case platform::mb::kIconWarning: return "warning";
    case platform::mb::kIconError: return "error";
    case platform::mb::kIconQuestion: return "question";
    default: return "message";
  }
}

// The sim's COM start of the machine's constructor is undone first, so that
// the run starts the application itself.
inline Outcome Run(InstallerMachine& m) {
  Outcome run;
  auto& app = toolkit::Application::Instance();
  auto& ui = m.sim.sim_ui();
  app.Finalize();
  try {
    GlobalsStartup();
    app.Initialize();
    app.SetTitle("Orvex QVR Installer");
    m.form = std::make_unique<TOrvexInstaller>();
    for (int i = 0; i < 3; ++i) ui.QueueClick("Button1");
    app.Run(*m.form);
    run.finish = m.form->Button1.Caption() == "&Finish" && m.form->Button1.Enabled();
    if (!ui.QuitRequested() && run.finish) {
      ui.QueueClick("Button1");
      ui.RunLoop();
    }
  } catch (...) {
    run.escaped = true;
  }
  run.ended = ui.QuitRequested();
  for (const auto& box : ui.message_boxes()) {
    // The question about an existing folder belongs to every upgrade.
    if (box.text.find("target directory already exists") != std::string::npos) continue;
    run.boxes.push_back(BoxKind(box));
    run.texts.push_back(box.text);
  }
  std::string boxes;
  for (const auto& b : run.boxes) boxes += (boxes.empty() ? "" : "+") + b;
  run.outcome = run.escaped ? "ESCAPED"
                : run.finish ? "finished"
                : run.ended  ? "ended"
                             : "waits";
  if (!boxes.empty()) run.outcome += " after " + boxes;
  return run;
}

}  // namespace whole_run
