#include <gtest/gtest.h>

#include "CoreGraphics/CGDisplay.h"
#include "User Interface/COskelDisplay.h"

namespace {

CGHeadlessDisplayInfo Virtual(CGDirectDisplayID id, CGRect bounds, CGFloat scale, double refresh = 60) {
    return CGHeadlessDisplayInfo{id, bounds, {{0, 0}, {0, 0}}, scale, refresh, kCGNullDirectDisplay, 1};
}

class DisplayTest : public ::testing::Test {
protected:
    void TearDown() override { CGHeadlessResetDisplays(); }
    void Install(std::initializer_list<CGHeadlessDisplayInfo> displays) {
        ASSERT_EQ(CGHeadlessSetDisplays(displays.begin(), static_cast<uint32_t>(displays.size())), kCGErrorSuccess);
    }
};

TEST_F(DisplayTest, IdentityMaskAndOrdering) {
    Install({Virtual(5, {{0, 0}, {1440, 900}}, 1), Virtual(9, {{1440, 0}, {1280, 800}}, 2)});
    const COskelDisplay none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetOpenGLDisplayMask(), kFNativeDisplayGLMaskNone);

    const COskelDisplay main(5), side(9);
    EXPECT_TRUE(main.IsMain());
    EXPECT_FALSE(side.IsMain());
    EXPECT_EQ(main.GetOpenGLDisplayMask(), 1u);
    EXPECT_EQ(side.GetOpenGLDisplayMask(), 2u);
    EXPECT_FALSE(main.IsRetina());
    EXPECT_TRUE(side.IsRetina());

    // An existing mask stays; only a missing one is derived.
    COskelDisplay moved(5);
    moved.SetOpenGLDisplayMask(0x40);
    moved.SetDisplayID(9);
    EXPECT_EQ(moved.GetOpenGLDisplayMask(), 0x40u);
    COskelDisplay fresh;
    fresh.SetDisplayID(9);
    EXPECT_EQ(fresh.GetOpenGLDisplayMask(), 2u);

    EXPECT_EQ(main.Compare(side), -1);
    EXPECT_EQ(side.Compare(main), 1);
    EXPECT_EQ(moved.Compare(side), 1);  // same id, larger mask
    EXPECT_EQ(side.Compare(COskelDisplay(9)), 0);
    EXPECT_EQ(side, COskelDisplay(9));
}

TEST_F(DisplayTest, ConversionsAreRelativeToTheDisplaysCorner) {
    Install({Virtual(1, {{0, 0}, {1440, 900}}, 1), Virtual(2, {{1440, 0}, {1280, 800}}, 2)});
    const COskelDisplay retina(2);
    EXPECT_EQ(retina.GetFrame(), NRectangle(1440, 0, 1280, 800));
    EXPECT_EQ(retina.ToPhysical(NPoint{1540, 10}), (NPoint{200, 20}));
    EXPECT_EQ(retina.ToPhysical(NSize{10.2f, 3.1f}), (NSize{21, 7}));
    EXPECT_EQ(retina.ToPhysical(NSize{-0.25f, 0.25f}), (NSize{-1, 1}));
    EXPECT_EQ(retina.ToPhysical(NRectangle(1540, 10, 10.2f, 3.1f)), NRectangle(200, 20, 21, 7));
    EXPECT_EQ(retina.FromPhysical(NRectangle(200, 20, 21, 7)), NRectangle(1540, 10, 10.5f, 3.5f));
    EXPECT_EQ(retina.FromPhysical(NSize{21, 7}), (NSize{10.5f, 3.5f}));

    // Points round to nearest with ties to even; sizes away from zero.
    const COskelDisplay plain(1);
    EXPECT_EQ(plain.ToPhysical(NPoint{0.5f, 1.5f}), (NPoint{0, 2}));
    EXPECT_EQ(plain.ToPhysical(NPoint{2.5f, -0.5f}), (NPoint{2, -0}));
    EXPECT_EQ(plain.ToPhysical(NSize{0.5f, 1.5f}), (NSize{1, 2}));
}

TEST_F(DisplayTest, VisibleFrameRefreshAndScaleFallbacks) {
    CGHeadlessDisplayInfo main = Virtual(1, {{0, 0}, {1920, 1080}}, 1);
    main.visibleFrame = CGRect{{0, 0}, {1920, 1055}};  // menu bar of 25 at the top
    CGHeadlessDisplayInfo side = Virtual(2, {{1920, 100}, {1280, 800}}, 2, 0);
    side.visibleFrame = CGRect{{1990, 180}, {1210, 800}};  // a Dock on the left only
    CGHeadlessDisplayInfo bare = Virtual(3, {{-800, 0}, {800, 600}}, 3, 59.94);
    bare.hasScreen = 0;
    Install({main, side, bare});

    EXPECT_EQ(COskelDisplay(1).GetVisibleFrame(), NRectangle(0, 25, 1920, 1055));
    EXPECT_EQ(COskelDisplay(2).GetVisibleFrame(), NRectangle(1990, 100, 1210, 800));
    // No screen: the whole frame and scale 1.
    EXPECT_EQ(COskelDisplay(3).GetVisibleFrame(), NRectangle(-800, 0, 800, 600));
    EXPECT_EQ(COskelDisplay(3).GetPhysicalScale(), 1.0f);
    EXPECT_FLOAT_EQ(COskelDisplay(3).GetRefreshRate(), 59.94f);
    // A mode that reports 0, and a display that is gone: 60.
    EXPECT_EQ(COskelDisplay(2).GetRefreshRate(), 60.0f);
    EXPECT_EQ(COskelDisplay(77).GetRefreshRate(), 60.0f);
    EXPECT_EQ(COskelDisplay(77).GetPhysicalScale(), 1.0f);
    EXPECT_TRUE(COskelDisplay(77).GetFrame().IsEmpty());
}

TEST_F(DisplayTest, PlatformRefusesBadDisplayLists) {
    const CGHeadlessDisplayInfo twice[] = {Virtual(4, {{0, 0}, {800, 600}}, 1), Virtual(4, {{800, 0}, {800, 600}}, 1)};
    EXPECT_EQ(CGHeadlessSetDisplays(twice, 2), kCGErrorIllegalArgument);
    const CGHeadlessDisplayInfo zero[] = {Virtual(0, {{0, 0}, {800, 600}}, 1)};
    EXPECT_EQ(CGHeadlessSetDisplays(zero, 1), kCGErrorIllegalArgument);
    EXPECT_EQ(CGMainDisplayID(), 1u);  // nothing changed
    EXPECT_EQ(COskelDisplay(1).GetFrame(), NRectangle(0, 0, 1920, 1080));
}

}  // namespace
