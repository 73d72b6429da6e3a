#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "System/StandardFolders.h"

using namespace platform::system;

namespace {

class SavedEnvironment {
public:
    SavedEnvironment() {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kNames[i]);
            mValues[i] = value ? value : "";
            mSet[i] = value != nullptr;
        }
    }
    ~SavedEnvironment() {
        for (int i = 0; i < 3; ++i) {
            if (mSet[i]) setenv(kNames[i], mValues[i].c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[3] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    std::string mValues[3];
    bool mSet[3] = {};
};

}  // namespace

TEST(StandardFolders, BaseAndUserFoldersFollowTheXdgRules) {
    SavedEnvironment saved;
    char pattern[] = "/tmp/xdgXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(HomeFolder(), home);
    EXPECT_EQ(XdgBaseFolder("XDG_DATA_HOME", "/.local/share"), home + "/.local/share");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);  // only absolute values count
    EXPECT_EQ(XdgBaseFolder("XDG_DATA_HOME", "/.local/share"), home + "/.local/share");
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(XdgBaseFolder("XDG_DATA_HOME", "/.local/share"), "/data");

    EXPECT_EQ(XdgUserFolder("XDG_DOWNLOAD_DIR", "/Downloads"), home + "/Downloads");
    std::system(("mkdir -p '" + home + "/.config'").c_str());
    std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                       "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"
                                                       "XDG_PICTURES_DIR=\"/srv/pictures\"\n"
                                                       "XDG_MUSIC_DIR=\"relative\"\n";
    EXPECT_EQ(XdgUserFolder("XDG_DOWNLOAD_DIR", "/Downloads"), home + "/Fetched");
    EXPECT_EQ(XdgUserFolder("XDG_PICTURES_DIR", "/Pictures"), "/srv/pictures");
    EXPECT_EQ(XdgUserFolder("XDG_MUSIC_DIR", "/Music"), home + "/Music");
    std::system(("rm -rf '" + home + "'").c_str());
}
