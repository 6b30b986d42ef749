// What the installer and the client agree on. The installer, the client and
// the tests all take these values from here, so none of them may change on
// one side only.
#pragma once

namespace qvr {

// The running client: a top-level window of this class, captioned with the
// prefix followed by the client's version text ("Orvex QVR v2.2.1").
inline constexpr char kWindowClass[] = "TQVR";
inline constexpr char kCaptionPrefix[] = "Orvex QVR ";
// Asks the running client to exit; both parameters 0.
inline constexpr unsigned kShutdownMessage = 12189;  // 0x2F9D

inline constexpr char kServiceName[] = "OrvexQVRService";

// The client's switches, read without regard to case (common/command_line.h
// scans for them). The installer registers the service's and writes the
// uninstall entry's; the client starts itself with the others.
inline constexpr char kServiceSwitch[] = "-service";
inline constexpr char kUninstallSwitch[] = "-uninstall";
// After kUninstallSwitch: ask nothing and show no report (the uninstall
// entry's QuietUninstallString); "/s" too, as case is ignored.
inline constexpr char kQuietUninstallSwitch[] = "/S";
// The same for the uninstaller's copy, and the older spelling of it.
inline constexpr char kQuietSwitch[] = "-quiet";
// One update cycle, its result class as the exit code, for scheduled tasks.
inline constexpr char kOnceSwitch[] = "-once";
// The settings dialog alone, started elevated from a window that may only
// read the machine's settings.
inline constexpr char kSettingsSwitch[] = "-settings";
// After kSettingsSwitch, where the machine keeps more than one account (or
// the user adds one): the accounts editor, begun with adding one, editing
// the named one or removing it. Edits made there need no second elevation.
inline constexpr char kAddAccountSwitch[] = "-add";
inline constexpr char kEditAccountSwitch[] = "-account";
inline constexpr char kRemoveAccountSwitch[] = "-remove";
// Update now for the machine's settings while the service makes the
// updates, lifting the stop the server caused; started elevated.
inline constexpr char kUpdateNowSwitch[] = "-update-now";
// The uninstaller's temporary copy, started as
//   <copy> -uninstall-copy -parent <handle> -exit-code-pipe <handle> -folder "<folder>" [-quiet]
// with the uninstaller's process handle, the writing end of the pipe for
// its outcome (both inherited) and the install folder.
inline constexpr char kUninstallCopySwitch[] = "-uninstall-copy";
inline constexpr char kParentSwitch[] = "-parent";
inline constexpr char kExitCodePipeSwitch[] = "-exit-code-pipe";
inline constexpr char kFolderSwitch[] = "-folder";

// Files in the install folder.
inline constexpr char kClientExe[] = "QVR20.exe";
inline constexpr char kReadmeFile[] = "Readme.txt";
inline constexpr char kEventLogFile[] = "Events.log";
// The log as it was when it reached its bound (the client renames it).
inline constexpr char kOldEventLogFile[] = "Events.old.log";

// The client's settings: below HKEY_LOCAL_MACHINE for administrators, else
// below HKEY_CURRENT_USER. The machine-wide spelling is the one the installer
// writes "TrayPassword" under.
inline constexpr char kSettingsKey[] = "Software\\Brastow\\QVR";
inline constexpr char kMachineSettingsKey[] = "SOFTWARE\\Brastow\\QVR";
inline constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrvexNet QVR";

// The Start-menu program group below the per-user "Programs" folder.
inline constexpr char kProgramGroup[] = "Orvex";
inline constexpr const char* kProgramGroupLinks[] = {
    "Orvex QVR.lnk", "Readme.lnk", "Uninstall Orvex QVR.lnk"};
inline constexpr char kProductName[] = "Orvex QVR";

}  // namespace qvr
