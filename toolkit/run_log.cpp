#include "toolkit/run_log.h"

#include "toolkit/os_error.h"

namespace toolkit {
namespace {

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

// A line of the log is one line: the texts of boxes and system errors carry
// line breaks of their own.
std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return line;
}

}  // namespace

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

bool Logging() { return static_cast<bool>(Sink()); }

void Log(std::string_view line) {
  if (Sink()) Sink()(OneLine(line));
}

void LogError(std::string_view what, platform::Error code) {
  if (!Logging()) return;
  std::string line(what);
  line += ": ";
  line += OsErrorMessage(code);
  Log(line);
}

}  // namespace toolkit
