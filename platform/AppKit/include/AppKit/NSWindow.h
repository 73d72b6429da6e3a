#pragma once
// Native windows and cursors of the headless back end: each window keeps
// the state a desktop window has (frame, visibility, key window, order,
// size limits, title, miniaturised) and draws nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "CoreGraphics/CGDisplay.h"

class NSWindowSource;

class NSWindow {
public:
    NSWindow(CGRect frame, std::uint32_t styleMask);
    ~NSWindow();
    NSWindow(const NSWindow&) = delete;
    NSWindow& operator=(const NSWindow&) = delete;

    CGRect frame() const;
    void setFrame(CGRect frame);
    bool isVisible() const;
    // Showing orders the window in front and makes it the key window;
    // hiding gives up the key window.
    void setVisible(bool visible);
    bool isKeyWindow() const;
    void makeKeyWindow();
    // The main window: the one the application works in (key as well unless
    // a panel holds the keyboard).
    bool isMainWindow() const;
    // Shows the window in front of all, as key and main window.
    void makeKeyAndOrderFront();
    bool isMiniaturized() const;
    void setMiniaturized(bool miniaturized);
    std::string title() const;
    void setTitle(const std::string& title);
    std::uint32_t styleMask() const;
    void setStyleMask(std::uint32_t mask);
    CGSize minSize() const;
    CGSize maxSize() const;
    void setMinSize(CGSize size);
    void setMaxSize(CGSize size);
    // Order among the windows: null `other` means in front of (above) or
    // behind (below) all.
    void orderAbove(NSWindow* other);
    void orderBelow(NSWindow* other);

    // The object that receives the events this window produces (none at first).
    void setSource(void* source);
    void* source() const;

    // Front to back, every open window.
    static std::vector<NSWindow*> orderedWindows();
    static NSWindow* keyWindow();
    static NSWindow* mainWindow();

private:
    struct State;
    State* mState;
};

// The cursor shown over windows: one current cursor, by kind.
class NSCursor {
public:
    explicit NSCursor(int kind) : mKind(kind) {}
    int kind() const { return mKind; }
    void set();  // makes this the current cursor
    static NSCursor* currentCursor();
    static NSCursor* arrowCursor();

private:
    int mKind;
};
