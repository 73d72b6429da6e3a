#include <gtest/gtest.h>

#include <vector>

#include "CoreGraphics/CGDisplay.h"
#include "User Interface/CMouseUtilities.h"
#include "User Interface/COskelWindow.h"

namespace {

std::vector<bool> gDisconnects;
void RecordDisconnect(bool connected) { gDisconnects.push_back(connected); }

TEST(CMouseUtilitiesTest, HidingTwiceAndShowingOnceLeavesTheCursorVisible) {
    gDisconnects.clear();
    CMouseUtilities::DisconnectCallback = &RecordDisconnect;
    COskelCursor hand(6);
    hand.Set(true);
    CMouseUtilities::HideCursor();
    CMouseUtilities::HideCursor();
    EXPECT_TRUE(CMouseUtilities::IsCursorHidden());
    ASSERT_NE(COskelCursor::Get(), nullptr);
    EXPECT_EQ(COskelCursor::Get()->GetKind(), 4);  // the empty cursor
    CMouseUtilities::UnhideCursor();
    EXPECT_FALSE(CMouseUtilities::IsCursorHidden());
    EXPECT_EQ(COskelCursor::Get(), &hand);  // the stashed cursor is back
    EXPECT_EQ(gDisconnects, (std::vector<bool>{false, true}));
    CMouseUtilities::DisconnectCallback = nullptr;
    CMouseUtilities::sStashedCursorForHide = nullptr;
    CMouseUtilities::DisposeEmptyCursor();
}

TEST(CMouseUtilitiesTest, ClipMouseToWindowKeepsOffTheCornersAndInside) {
    COskelWindow window(NRectangle(100, 100, 400, 300), 508);
    const float x = 100, y = 100, w = 400, h = 300;
    struct Case {
        NPoint in;
        NPoint out;
        bool corrected;
    };
    const Case cases[] = {
        {{x + 2, y + h - 3}, {x + 4, y + h - 6}, true},       // bottom-left corner
        {{x + w - 2, y + h - 3}, {x + w - 6, y + h - 6}, true},  // bottom-right corner
        {{x - 10, y + 10}, {x, y + 10}, true},                // left of the window
        {{x + w, y + 10}, {x + w - 1, y + 10}, true},         // at its right edge
        {{x + 50, y - 1}, {x + 50, y}, true},
        {{x + 50, y + 50}, {x + 50, y + 50}, false},
    };
    for (const Case& c : cases) {
        CGWarpMouseCursorPosition(CGPoint{7, 7});
        NPoint out;
        EXPECT_EQ(CMouseUtilities::ClipMouseToWindow(&window, c.in, out, false), c.corrected);
        EXPECT_EQ(out, c.out);
        // Without `move` the pointer stays where it was.
        EXPECT_EQ(CGHeadlessGetCursorPosition().x, 7);
    }
    NPoint out;
    EXPECT_TRUE(CMouseUtilities::ClipMouseToWindow(&window, NPoint{x - 5, y - 5}, out, true));
    EXPECT_EQ(CGHeadlessGetCursorPosition().x, x);
    EXPECT_EQ(CGHeadlessGetSuppressionInterval(), 0);
    EXPECT_FALSE(CMouseUtilities::ClipMouseToWindow(nullptr, NPoint{1, 2}, out, true));
    EXPECT_EQ(out, (NPoint{1, 2}));
}

TEST(CMouseUtilitiesTest, EndingWithoutAnOverrideRestoresTheRememberedConnection) {
    COskelMouse::Get()->SetConnected(true);
    CMouseUtilities::EndDefaultCursorOverride();
    EXPECT_TRUE(COskelMouse::Get()->IsConnected());
    EXPECT_TRUE(CGHeadlessIsMouseAssociated());

    COskelMouse::Get()->SetConnected(false);
    CMouseUtilities::BeginDefaultCursorOverride();
    EXPECT_TRUE(CMouseUtilities::isBeingOverridden.load());
    EXPECT_EQ(COskelCursor::Get()->GetKind(), 0);  // the default arrow
    CMouseUtilities::EndDefaultCursorOverride();
    EXPECT_FALSE(CMouseUtilities::isBeingOverridden.load());
    COskelMouse::Get()->SetConnected(true);
    CMouseUtilities::EndDefaultCursorOverride();  // remembered: not connected
    EXPECT_FALSE(COskelMouse::Get()->IsConnected());
    EXPECT_FALSE(CGHeadlessIsMouseAssociated());
    COskelMouse::Get()->SetConnected(true);
}

TEST(COskelDisplayTest, PointsToPixelsRoundAwayFromZero) {
    CGHeadlessSetMainDisplay(1440, 900, 2);
    const COskelDisplay display = COskelDisplayManager::GetScreenDevice();
    EXPECT_EQ(display.ToPhysical(display.GetSize()), (NSize{2880, 1800}));
    EXPECT_EQ(display.ToPhysical(NSize{0.25f, -0.25f}), (NSize{1, -1}));
    EXPECT_EQ(display.FromPhysical(NSize{2880, 1800}), (NSize{1440, 900}));
    CGHeadlessSetMainDisplay(1920, 1080, 1);
}

}  // namespace
