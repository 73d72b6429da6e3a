#include "core/message_dialog/VoMessageDialog.h"

#include <string>
#include <vector>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoUnicode.h"

namespace vorn {

const char16_t* const s_messageDialogDiscError[11] = {
    u"Error reading data. Please verify the integrity of the game cache.",
    u"Error reading data. Please verify the integrity of the game cache.",
    u"Erreur lors de la lecture de données. Veuillez vérifier l'intégriter du cache de jeu.",
    u"Errore di lettura dati. Verifica l’integrità della cache di gioco.",
    u"Daten-Lesefehler. Bitte überprüfe den Spiel-Cache auf Fehler. ",
    u"Error en la lectura de datos. Verifica la integridad del caché de juego.",
    u"データ読み込みエラー。ゲームキャッシュの整合性を確認してください。",
    u"Ошибка чтения данных. Пожалуйста, проверьте интегральность данных кэша.",
    u"Błąd odczytu danych. Proszę sprawdzić spójność pamięci podręcznej gry.",
    u"Erro na leitura de dados. Por favor, verifique a integridade do cache do jogo.",
    u"Erro na leitura de dados. Por favor, verifique a integridade do cache do jogo.",
};
int s_messageDialogConfig = 0;

namespace {

Tovrash::HWND s_messageDialogParentWindow = nullptr;
VoMessageDialogShowDelegate s_showReplacement;

// UTF-16 of UTF-8 text in a buffer sized from the text: UTF-8 never needs
// more UTF-16 units than it has bytes. Invalid text leaves it empty.
std::vector<char16_t> Wide(const char* text) {
    const std::size_t bytes = text ? std::char_traits<char>::length(text) : 0;
    std::vector<char16_t> wide(bytes + 1, u'\0');
    if (text && voUTF16FromUTF8(wide.data(), static_cast<std::uint32_t>(wide.size()), text) != VO_EOK) {
        voErrnoSilent(VO_EINVAL);
        wide[0] = u'\0';
    }
    return wide;
}

}  // namespace

bool VoMessageDialogShowEvent::addListener(const VoMessageDialogListener& listener) {
    if (count >= kMaxListeners || listener.isEmpty()) return false;
    listeners[count++] = listener;
    return true;
}

bool VoMessageDialogShowEvent::removeListener(const VoMessageDialogListener& listener) {
    for (int i = 0; i < count; ++i) {
        if (!(listeners[i] == listener)) continue;
        for (int j = i + 1; j < count; ++j) listeners[j - 1] = listeners[j];
        listeners[--count] = VoMessageDialogListener();
        return true;
    }
    return false;
}

void VoMessageDialogShowEvent::notify(bool open) const {
    for (int i = 0; i < count; ++i) listeners[i](open);
}

void voMessageDialogSetParentWindow(Tovrash::HWND window) { s_messageDialogParentWindow = window; }
Tovrash::HWND voMessageDialogGetParentWindow() { return s_messageDialogParentWindow; }

void voMessageDialogSetShowReplacementDelegate(const VoMessageDialogShowDelegate& delegate) {
    s_showReplacement = delegate;
}

VoMessageDialogShowEvent& voMessageDialogGetShowEvent() {
    static VoMessageDialogShowEvent* event = new VoMessageDialogShowEvent();  // lives until the process ends
    return *event;
}

Tovrash::UINT voMessageDialogStyle(MessageDialog::Button::Type buttons, MessageDialog::Default::Type defaultButton,
                                   MessageDialog::Notification::Type notification) {
    using namespace MessageDialog;
    Tovrash::UINT style = 0;
    switch (buttons) {
        case Button::OkCancel: style = Tovrash::MB_OKCANCEL; break;
        case Button::YesNo: style = Tovrash::MB_YESNO; break;
        case Button::YesNoCancel: style = Tovrash::MB_YESNOCANCEL; break;
        default: style = Tovrash::MB_OK; break;
    }
    if (defaultButton == Default::Second && (buttons == Button::YesNo || buttons == Button::YesNoCancel))
        style |= Tovrash::MB_DEFBUTTON2;
    else if (defaultButton == Default::Third && buttons == Button::YesNoCancel)
        style |= Tovrash::MB_DEFBUTTON3;
    else if (defaultButton == Default::Third && buttons == Button::OkCancel)
        style |= Tovrash::MB_DEFBUTTON2;
    if (notification == Notification::Error)
        style |= Tovrash::MB_ICONERROR;
    else if (notification == Notification::Information)
        style |= Tovrash::MB_ICONINFORMATION;
    return style;
}

MessageDialog::Result::Type voMessageDialogShow(std::uint32_t context, const char* text, const char* title,
                                                MessageDialog::Button::Type buttons,
                                                MessageDialog::Default::Type defaultButton,
                                                MessageDialog::Notification::Type notification) {
    using namespace MessageDialog;
    const VoMessageDialogShowEvent& event = voMessageDialogGetShowEvent();
    event.notify(true);
    Result::Type result;
    if (!s_showReplacement.isEmpty()) {
        result = s_showReplacement(context, text, title, buttons, defaultButton, notification);
    } else {
        const std::vector<char16_t> wideTitle = Wide(title);
        const std::vector<char16_t> wideText = Wide(text);
        const int answer = Tovrash::MessageBoxW(s_messageDialogParentWindow, wideText.data(), wideTitle.data(),
                                                voMessageDialogStyle(buttons, defaultButton, notification));
        if (answer == Tovrash::IDOK || answer == Tovrash::IDYES)
            result = Result::First;
        else if (answer == Tovrash::IDNO)
            result = Result::No;
        else
            result = Result::Cancel;
    }
    event.notify(false);
    return result;
}

void voMessageDialogShowDirtyDisc() {
    voMessageDialogGetShowEvent().notify(true);
    Tovrash::MessageBoxW(s_messageDialogParentWindow, s_messageDialogDiscError[s_messageDialogConfig], u"",
                         Tovrash::MB_OK | Tovrash::MB_ICONERROR);
    if (!s_messageDialogParentWindow) Tovrash::ExitProcess(0xFFFFFFFFu);
    Tovrash::PostMessageA(s_messageDialogParentWindow, Tovrash::WM_QUIT, static_cast<Tovrash::WPARAM>(-1), 0);
    // The window's thread shuts the game down.
    for (;;) Tovrash::Sleep(3600000);
}

}  // namespace vorn
