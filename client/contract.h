// What the installer and this client agree on; the installer relies on every
// value here, so none of them may change without the installer changing too.
#pragma once

namespace qvr {

inline constexpr char kWindowClass[] = "TQVR";
inline constexpr char kCaptionPrefix[] = "Orvex QVR ";
inline constexpr unsigned kShutdownMessage = 12189;  // 0x2F9D, both parameters 0
inline constexpr char kServiceName[] = "OrvexQVRService";
inline constexpr char kSettingsKey[] = "Software\\Brastow\\QVR";
inline constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrvexNet QVR";
inline constexpr char kProgramGroup[] = "Orvex";
inline constexpr const char* kProgramGroupLinks[] = {
    "Orvex QVR.lnk", "Readme.lnk", "Uninstall Orvex QVR.lnk"};
inline constexpr char kReadmeFile[] = "Readme.txt";
inline constexpr char kEventLogFile[] = "Events.log";
inline constexpr char kProductName[] = "Orvex QVR";

}  // namespace qvr
