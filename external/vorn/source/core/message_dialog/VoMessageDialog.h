#pragma once
// User-facing message dialogs: the system message box, or the game's own
// drawing of them once it installs a replacement delegate; and the fatal
// data-error dialog that ends the game.

#include <cstdint>

#include "TovrashWindows.h"
#include "core/parallel/VoDelegate.h"

namespace vorn {

namespace MessageDialog {
namespace Button {
enum Type : std::int32_t { Ok = 0, OkCancel = 1, YesNo = 2, YesNoCancel = 3 };
}
namespace Default {
enum Type : std::int32_t { First = 1, Second = 2, Third = 3 };
}
namespace Notification {
enum Type : std::int32_t { Information = 0, Error = 1, None = 2 };
}
namespace Result {
enum Type : std::int32_t { First = 0, No = 1, Cancel = 2 };
}
}  // namespace MessageDialog

using VoMessageDialogShowDelegate =
    VoDelegate6<std::uint32_t, const char*, const char*, MessageDialog::Button::Type, MessageDialog::Default::Type,
                MessageDialog::Notification::Type, MessageDialog::Result::Type>;
using VoMessageDialogListener = VoDelegate1<bool, void>;

// Told true when a dialog opens and false when it closes; up to four listeners.
struct VoMessageDialogShowEvent {
    static constexpr int kMaxListeners = 4;
    bool addListener(const VoMessageDialogListener& listener);
    bool removeListener(const VoMessageDialogListener& listener);
    void notify(bool open) const;

    VoMessageDialogListener listeners[kMaxListeners];
    int count = 0;
};

void voMessageDialogSetParentWindow(Tovrash::HWND window);
Tovrash::HWND voMessageDialogGetParentWindow();
// An empty delegate restores the system message box.
void voMessageDialogSetShowReplacementDelegate(const VoMessageDialogShowDelegate& delegate);
VoMessageDialogShowEvent& voMessageDialogGetShowEvent();

// The message-box style of a dialog's arguments.
Tovrash::UINT voMessageDialogStyle(MessageDialog::Button::Type buttons, MessageDialog::Default::Type defaultButton,
                                   MessageDialog::Notification::Type notification);
// Text and title in UTF-8. Blocks until the dialog is closed.
MessageDialog::Result::Type voMessageDialogShow(std::uint32_t context, const char* text, const char* title,
                                                MessageDialog::Button::Type buttons,
                                                MessageDialog::Default::Type defaultButton,
                                                MessageDialog::Notification::Type notification);
// Shows the data-error dialog and ends the game; never returns.
[[noreturn]] void voMessageDialogShowDirtyDisc();

// The data-error texts by index, and the index in use.
extern const char16_t* const s_messageDialogDiscError[11];
extern int s_messageDialogConfig;

}  // namespace vorn
