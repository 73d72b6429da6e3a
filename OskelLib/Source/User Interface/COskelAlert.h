#pragma once
// A modal alert of the application shell: a main text, an explanation and
// buttons in order, each answering a value. This system has no window
// server: an alert is written to the log and answered by the installed
// responder (tests, automation), else by the button numbered in the
// environment variable TZK4_ALERT_BUTTON (1 = first), else by the default
// button, as pressing Return would.

#include <functional>
#include <vector>

#include "Dizi/NString.h"

enum FAlertType : int {
    kAlertInformational = 0,
    kAlertWarning = 1,
    kAlertCritical = 2,
};

// Kinds of buttons: the first kind is the default unless another is made so.
enum FAlertButtonType : int {
    kAlertButtonFirst = 0,
    kAlertButtonSecond = 1,
    kAlertButtonThird = 2,
};

class COskelAlert {
public:
    struct Button {
        NString text;
        int answer;
        FAlertButtonType kind;
    };

    COskelAlert() = default;
    ~COskelAlert() = default;

    void SetType(FAlertType type) { mType = type; }
    void SetMessage(const NString& message) { mMessage = message; }
    void SetExplanation(const NString& explanation) { mExplanation = explanation; }
    void AddButton(const NString& text, int answer, FAlertButtonType kind);
    // The button of this kind becomes the default.
    void SetDefaultButtonKind(FAlertButtonType kind) { mDefaultKind = kind; }

    FAlertType GetType() const { return mType; }
    const NString& GetMessage() const { return mMessage; }
    const NString& GetExplanation() const { return mExplanation; }
    const std::vector<Button>& GetButtons() const { return mButtons; }
    // Index of the default button (0 without buttons).
    std::size_t GetDefaultButtonIndex() const;

    // Shows the alert on the main thread (waiting for it from other threads)
    // and gives the answer of the chosen button; 0 without buttons.
    int DoDialog();

    // Chooses the button of every alert: returns the index of the button to
    // press. Null restores the default choice.
    using Responder = std::function<std::size_t(const COskelAlert&)>;
    static void SetResponder(Responder responder);

    // Process-wide: while disabled, DoDialog shows nothing (the log says the
    // alert was suppressed) and answers the default button.
    static void SetDisabled(bool disabled);
    static bool IsDisabled();

private:
    int Choose() const;

    FAlertType mType = kAlertInformational;
    NString mMessage;
    NString mExplanation;
    std::vector<Button> mButtons;
    FAlertButtonType mDefaultKind = kAlertButtonFirst;
};
