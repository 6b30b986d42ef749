// CreateShortcut: one shell link file written through the shell's link
// object. Needs COM on the calling thread.
#include <memory>
#include <string>

#include "globals/globals.h"
#include "platform/platform.h"

namespace {

namespace hr = platform::hr;

constexpr std::string_view kLinkExtension = ".lnk";

// Exactly ".lnk" at the end (case-sensitive) counts; anything else gets it.
std::string LinkFileName(std::string_view LinkName) {
  std::string name(LinkName);
  if (!name.ends_with(kLinkExtension)) name += kLinkExtension;
  return name;
}

}  // namespace

platform::HResult TGlobals::CreateShortcut(std::string_view Target, std::string_view LinkName,
                                           std::string_view Description,
                                           std::string_view Arguments,
                                           std::string_view IconPath, int IconIndex) {
  platform::Platform& sys = platform::Current();
  const std::string file_name = LinkFileName(LinkName);

  std::unique_ptr<platform::ShellLink> link;
  platform::HResult result = sys.shell().CreateShellLink(link);
  if (!hr::Succeeded(result)) return result;
  std::unique_ptr<platform::PersistFile> file;
  result = sys.shell().QueryPersistFile(*link, file);
  if (!hr::Succeeded(result)) return result;

  // What the setters say is not looked at: a link to a target that does not
  // exist yet is still worth writing.
  (void)link->SetPath(Target);
  (void)link->SetDescription(Description);
  if (!IconPath.empty()) (void)link->SetIconLocation(IconPath, IconIndex);
  if (!Arguments.empty()) (void)link->SetArguments(Arguments);

  // A name that does not fit is refused whole: saving under a cut name
  // would write a file nobody asked for.
  char16_t wide_name[platform::kMaxPath];
  std::size_t written = 0;
  if (const platform::Error e =
          sys.system().AnsiToWide(file_name, wide_name, platform::kMaxPath, written))
    return hr::FromWin32(e);
  return file->Save(wide_name, true);
}
