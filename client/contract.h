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
inline constexpr char kServiceSwitch[] = "-service";
inline constexpr char kUninstallSwitch[] = "-uninstall";
// After kUninstallSwitch: ask nothing and show no report (the uninstall
// entry's QuietUninstallString).
inline constexpr char kQuietUninstallSwitch[] = "/S";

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
