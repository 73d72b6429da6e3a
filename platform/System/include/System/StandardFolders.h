#pragma once
// Where a Linux desktop keeps the user's folders: the home folder, the XDG
// base folders and the XDG user folders of user-dirs.dirs. The Mac's
// standard folders map onto these.

#include <string>

namespace platform::system {

// $HOME when it is absolute, else the password database's home folder;
// empty when neither is known.
std::string HomeFolder();

// The XDG base folder named by `variable` (XDG_DATA_HOME ...) when it is set
// to an absolute path, else the home folder followed by `fallbackBelowHome`
// ("/.local/share" ...); empty when there is no home folder.
std::string XdgBaseFolder(const char* variable, const char* fallbackBelowHome);

// The user folder named by `key` (XDG_DOWNLOAD_DIR ...) in
// $XDG_CONFIG_HOME/user-dirs.dirs, with "$HOME" expanded, else the home
// folder followed by `fallbackBelowHome` ("/Downloads" ...); empty when there
// is no home folder.
std::string XdgUserFolder(const char* key, const char* fallbackBelowHome);

}  // namespace platform::system
