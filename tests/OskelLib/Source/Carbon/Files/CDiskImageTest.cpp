// Disk images: Linux has no disk-image tool, so mounting and ejecting report
// "not supported" unless a program stands in for the tool. The checksum
// check, the tool's argument vectors (never a shell line) and the readings
// of its property-list output are tested with a stand-in written here and
// with output text in the tool's documented form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Carbon/Files/CFileUtilities.h"
#include "CFileTestFolder.h"

namespace {

const char* const kAttachOutput = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>system-entities</key>
	<array>
		<dict>
			<key>content-hint</key>
			<string>GUID_partition_scheme</string>
			<key>dev-entry</key>
			<string>/dev/disk4</string>
			<key>potentially-mountable</key>
			<false/>
			<key>unmapped-content-hint</key>
			<string>GUID_partition_scheme</string>
		</dict>
		<dict>
			<key>content-hint</key>
			<string>Apple_HFS</string>
			<key>dev-entry</key>
			<string>/dev/disk4s1</string>
			<key>mount-point</key>
			<string>/Volumes/First Volume</string>
			<key>potentially-mountable</key>
			<true/>
		</dict>
		<dict>
			<key>dev-entry</key>
			<string>/dev/disk4s2</string>
			<key>mount-point</key>
			<string>/Volumes/Game Data</string>
		</dict>
	</array>
</dict>
</plist>
)";

const char* const kInfoOutput = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>framework</key>
	<string>671.140.2</string>
	<key>images</key>
	<array>
		<dict>
			<key>image-path</key>
			<string>/Users/player/Downloads/Content Pack.dmg</string>
			<key>system-entities</key>
			<array>
				<dict>
					<key>dev-entry</key>
					<string>/dev/disk5</string>
				</dict>
				<dict>
					<key>dev-entry</key>
					<string>/dev/disk5s1</string>
					<key>mount-point</key>
					<string>/Volumes/Content Pack</string>
				</dict>
			</array>
		</dict>
		<dict>
			<key>image-path</key>
			<string>/Users/player/Other.dmg</string>
			<key>system-entities</key>
			<array><dict><key>dev-entry</key><string>/dev/disk6</string></dict></array>
		</dict>
		<dict>
			<key>image-path</key>
			<string>/Users/player/Downloads/Content Pack.dmg</string>
			<key>system-entities</key>
			<array><dict><key>dev-entry</key><string>/DEV/disk7</string></dict></array>
		</dict>
		<dict>
			<key>image-path</key>
			<string>/Users/player/Downloads/Content Pack.dmg</string>
			<key>system-entities</key>
			<array/>
		</dict>
	</array>
</dict>
</plist>
)";

// Records its argument vector, one JSON list per line, and answers "info"
// and "attach" from the folder's answers.
const char* const kStandIn = R"PY(#!/usr/bin/env python3
import json, os, sys
here = os.path.dirname(os.path.abspath(sys.argv[0]))
with open(os.path.join(here, "calls.log"), "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\n")
answer = os.path.join(here, sys.argv[1] + ".plist")
if os.path.exists(answer):
    sys.stdout.write(open(answer).read())
)PY";

CString Utf8(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

class CDiskImage : public CFileTestFolder {
protected:
    void SetUp() override {
        CFileTestFolder::SetUp();
        std::ofstream(Path("image.dmg"), std::ios::binary) << std::string(100000, 'd') << "end";
    }
    void TearDown() override {
        CFileUtilities::SetDiskImageTool(CString("/usr/bin/hdiutil"));
        CFileTestFolder::TearDown();
    }
    void UseStandIn() {
        std::ofstream(Path("tool/hdiutil")) << kStandIn;
        ASSERT_EQ(chmod(Path("tool/hdiutil").c_str(), 0755), 0);
        CFileUtilities::SetDiskImageTool(Utf8(Path("tool/hdiutil")));
    }
    unsigned Adler(const std::string& name) {
        const std::string line = "cd '" + mRoot + "' && python3 -c 'import sys,zlib; print(zlib.adler32(open(sys.argv[1],\"rb\").read()))' '" + name + "'";
        FILE* pipe = popen(line.c_str(), "r");
        unsigned value = 0;
        if (pipe) {
            if (std::fscanf(pipe, "%u", &value) != 1) value = 0;
            pclose(pipe);
        }
        return value;
    }
    std::string Calls() { return ReadAll(Path("tool/calls.log")); }
};

TEST_F(CDiskImage, AttachOutputGivesTheLastMountPoint) {
    EXPECT_STREQ(CFileUtilities::ParseDiskImageAttachOutput(CString(kAttachOutput)).GetUTF8(), "/Volumes/Game Data");
    const char* const nothing[] = {
        "",
        "not a property list",
        "<plist version=\"1.0\"><array><string>/Volumes/x</string></array></plist>",
        "<plist version=\"1.0\"><dict><key>system-entities</key><array><dict><key>dev-entry</key>"
        "<string>/dev/disk2</string></dict></array></dict></plist>",
        "<plist version=\"1.0\"><dict><key>system-entities</key><string>/Volumes/x</string></dict></plist>",
    };
    for (const char* text : nothing) EXPECT_TRUE(CFileUtilities::ParseDiskImageAttachOutput(CString(text)).IsEmpty()) << text;
}

TEST_F(CDiskImage, InfoOutputGivesTheDevicesOfThatImageOnly) {
    const auto devices = CFileUtilities::ParseDiskImageInfoOutput(
        CString(kInfoOutput), Utf8("/Users/player/Downloads/Content Pack.dmg"));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_STREQ(devices[0].GetUTF8(), "/dev/disk5");
    EXPECT_TRUE(CFileUtilities::ParseDiskImageInfoOutput(CString(kInfoOutput), Utf8("/Users/player/downloads/Content Pack.dmg")).empty());
    EXPECT_TRUE(CFileUtilities::ParseDiskImageInfoOutput(CString("<plist>"), Utf8("/x.dmg")).empty());
}

TEST_F(CDiskImage, WithoutTheToolMountAndEjectAreNotSupported) {
    CFileUtilities::SetDiskImageTool(Utf8(Path("no-such-tool")));
    CFile mounted;
    EXPECT_EQ(CFileUtilities::MountDiskImage(At("image.dmg"), &mounted, 0, false, CString()), -54);
    EXPECT_EQ(CFileUtilities::MountDiskImage(At("image.dmg"), &mounted, Adler("image.dmg"), false, CString()), -54);
    EXPECT_FALSE(mounted.IsSpecified());
    EXPECT_EQ(CFileUtilities::EjectDiskImage(At("image.dmg"), true), -54);
    EXPECT_EQ(CFileUtilities::EjectDiskImageVolume(Utf8("/dev/disk4"), true), -54);
}

TEST_F(CDiskImage, WrongChecksumStopsBeforeTheTool) {
    ASSERT_EQ(Shell("mkdir tool"), 0);
    UseStandIn();
    CFile mounted;
    EXPECT_EQ(CFileUtilities::MountDiskImage(At("image.dmg"), &mounted, Adler("image.dmg") + 1, false, CString()), -69);
    EXPECT_EQ(Calls(), "");
}

TEST_F(CDiskImage, StandInGetsArgumentVectorsNoShell) {
    // Names full of shell syntax reach the tool as single arguments.
    const std::string image = "it's $(touch pwned) a `dmg`.dmg";
    ASSERT_EQ(Shell("mkdir tool && cp image.dmg \"" + std::string("it's \\$(touch pwned) a \\`dmg\\`.dmg") + "\""), 0);
    UseStandIn();
    std::ofstream(Path("tool/attach.plist")) << kAttachOutput;
    std::ofstream(Path("tool/info.plist"))
        << "<plist version=\"1.0\"><dict><key>images</key><array><dict><key>image-path</key><string>" << Path(image)
        << "</string><key>system-entities</key><array><dict><key>dev-entry</key><string>/dev/disk9</string>"
           "</dict></array></dict></array></dict></plist>";
    const std::string mountPoint = "/tmp/mount; touch pwned2 &";

    CFile mounted;
    EXPECT_EQ(CFileUtilities::MountDiskImage(At(image), &mounted, Adler("image.dmg"), true, Utf8(mountPoint)), 0);
    EXPECT_STREQ(mounted.GetFullPath(kCFURLPOSIXPathStyle).GetUTF8(), "/Volumes/Game Data");
    // An earlier mount of the same image is ejected first.
    const std::string expected = "[\"info\", \"-plist\"]\n"
                                 "[\"detach\", \"-force\", \"-quiet\", \"/dev/disk9\"]\n"
                                 "[\"attach\", \"-noverify\", \"-plist\", \"-nobrowse\", \"-mountpoint\", "
                                 "\"/tmp/mount; touch pwned2 &\", \"" +
                                 Path("it's $(touch pwned) a `dmg`.dmg") + "\"]\n";
    EXPECT_EQ(Calls(), expected);
    EXPECT_FALSE(PathExists(Path("pwned")));
    EXPECT_FALSE(PathExists(Path("pwned2")));

    // Not mounted: -43; no tool output at all: -43 for mounting too.
    EXPECT_EQ(CFileUtilities::EjectDiskImage(At("image.dmg"), true), -43);
    ASSERT_EQ(Shell("rm tool/attach.plist"), 0);
    EXPECT_EQ(CFileUtilities::MountDiskImage(At("image.dmg"), &mounted, 0, false, CString()), -43);
}

TEST_F(CDiskImage, Adler32AgainstZlib) {
    ASSERT_EQ(Shell("head -c 300001 /dev/urandom > random.bin && : > empty.bin"), 0);
    for (const char* name : {"random.bin", "image.dmg", "empty.bin"}) {
        CFile file = At(name);
        EXPECT_EQ(CFileUtilities::GetAdler32Checksum(file, 0), Adler(name)) << name;
    }
    CFile empty = At("empty.bin");
    EXPECT_EQ(CFileUtilities::GetAdler32Checksum(empty, 0), 1u);
    CFile missing = At("missing.bin");
    EXPECT_EQ(CFileUtilities::GetAdler32Checksum(missing, 0), 0u);
    CFile folder = At("");
    EXPECT_EQ(CFileUtilities::GetAdler32Checksum(folder, 0), 0u);
}

}  // namespace
