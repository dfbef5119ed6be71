#pragma once
#include <string>

namespace engine {

// Facts about the running program and the user's machine.
class Application {
 public:
  // Where the profile and reports live: --profile's folder, else $XDG_DATA_HOME/patroller,
  // else ~/.local/share/patroller. Created on first use.
  static std::string DataPath();
  static void SetDataPath(const std::string& path);
  // What SetDataPath was given (empty: the default), without creating anything.
  static const std::string& DataPathSetting() { return dataPath_; }
  // The developer mode (--dev): what the game treats as running inside its editor.
  static inline bool isEditor = false;
  static inline bool isPlaying = true;
  static inline bool isHeadless = false;
  static inline std::string language = "en";
  // Opens an http(s) address in the system browser, without a shell. Anything else is
  // refused and logged. Headless runs only log the address. Returns whether it was opened.
  static bool OpenURL(const std::string& url);
  static inline std::string urlOpener = "xdg-open";  // the program OpenURL starts
  static void Quit(int code = 0);

 private:
  static inline std::string dataPath_;
};

}  // namespace engine
