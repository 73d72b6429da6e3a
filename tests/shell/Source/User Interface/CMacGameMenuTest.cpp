#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CStrevantaGame.h"
#include "MacGame/CMacGame.h"
#include "User Interface/COskelMenu.h"

namespace {

// A game whose 'sffo' answer the test chooses.
class OverlayGame : public CMacGame {
public:
    explicit OverlayGame(std::int32_t fullOverlay) : mFullOverlay(fullOverlay) {}
    std::int32_t GetPropertyNumber(FPropertyCode code) override {
        if (code == NFourCharCode("sffo")) return mFullOverlay;
        return CMacGame::GetPropertyNumber(code);
    }

private:
    std::int32_t mFullOverlay;
};

struct Row {
    FMenuCommand command;
    std::uint32_t key;
    std::uint32_t modifiers;
    bool separator;
};

std::vector<Row> Rows(const COskelMenu& menu) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < menu.GetItemCount(); ++i) {
        const COskelMenuItem* item = menu.GetItemAt(i);
        rows.push_back({item->GetCommand(), item->GetKey(), item->GetModifiers(), item->IsSeparator()});
    }
    return rows;
}

std::vector<FMenuCommand> Commands(const COskelMenu& menu) {
    std::vector<FMenuCommand> commands;
    for (const Row& row : Rows(menu)) commands.push_back(row.separator ? 0 : row.command);
    return commands;
}

}  // namespace

// The Edit and Options menus go before the last menu-bar item (the
// documentation menu) with their commands and shortcuts; the Pause item is left out when the full overlay
// is on, so Resize Window follows the separator.
TEST(CMacGameMenu, AppendsEditAndOptionsMenus) {
    COskelMenuBar* bar = COskelMenuBar::Get();
    // The application menu as the main-menu list gives it; no documentation.
    auto application = std::make_unique<COskelMenu>(NString("tzk4"));
    application->AppendItem(NString("About"), 1, kMenuKeyNone, 0);
    application->AppendItem(NString("Quit"), 3, 79, kMenuModifierCommand);
    // Explicit indexes: appending would go before the last item.
    auto applicationItem = std::make_unique<COskelMenuItem>(NString("tzk4"), 0, kMenuKeyNone, 0);
    applicationItem->SetSubmenu(std::move(application));
    bar->AddItem(std::move(applicationItem), static_cast<long>(bar->GetItemCount()));
    auto help = std::make_unique<COskelMenu>(NString("Help"));
    help->AppendItem(NString("Documentation"), 1000, kMenuKeyNone, 0, std::make_unique<COskelMenu>());
    auto helpItem = std::make_unique<COskelMenuItem>(NString("Help"), 0, kMenuKeyNone, 0);
    helpItem->SetSubmenu(std::move(help));
    bar->AddItem(std::move(helpItem), static_cast<long>(bar->GetItemCount()));

    for (std::int32_t fullOverlay : {0, 1}) {
        OverlayGame game(fullOverlay);
        const std::size_t before = bar->GetItemCount();
        game.InitialiseMenuBar();
        ASSERT_EQ(bar->GetItemCount(), before + 2);
        const COskelMenu* edit = bar->GetItemAt(before - 1)->GetSubmenu();
        const COskelMenu* options = bar->GetItemAt(before)->GetSubmenu();
        EXPECT_EQ(bar->GetItemAt(before + 1)->GetText().GetString(), std::string("Help"));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(options, nullptr);
        const std::vector<Row> editRows = Rows(*edit);
        const std::vector<Row> expectedEdit = {{8, 88, 8, false},  {0, kMenuKeyNone, 0, true}, {10, 86, 8, false},
                                               {11, 65, 8, false}, {12, 84, 8, false},          {13, 125, 8, false},
                                               {0, kMenuKeyNone, 0, true}, {14, 63, 8, false}};
        ASSERT_EQ(editRows.size(), expectedEdit.size());
        for (std::size_t i = 0; i < editRows.size(); ++i) {
            EXPECT_EQ(editRows[i].separator, expectedEdit[i].separator) << i;
            if (editRows[i].separator) continue;
            EXPECT_EQ(editRows[i].command, expectedEdit[i].command) << i;
            EXPECT_EQ(editRows[i].key, expectedEdit[i].key) << i;
            EXPECT_EQ(editRows[i].modifiers, expectedEdit[i].modifiers) << i;
        }
        if (fullOverlay)
            EXPECT_EQ(Commands(*options), (std::vector<FMenuCommand>{15, 0, 18}));
        else
            EXPECT_EQ(Commands(*options), (std::vector<FMenuCommand>{15, 0, 16, 18}));
        EXPECT_EQ(options->GetItem(15)->GetKey(), 78u);
        EXPECT_EQ(options->GetItem(18)->GetKey(), 80u);
        // No documentation files: the documentation submenu stays empty.
        EXPECT_EQ(bar->GetMenu(1000)->GetItemCount(), 0u);
    }
    // The existing About and Quit items were kept (their texts come from the
    // string tables); a missing Hide item was skipped.
    EXPECT_NE(bar->GetItem(1), nullptr);
    EXPECT_NE(bar->GetItem(3), nullptr);
    EXPECT_EQ(bar->GetItem(2), nullptr);
}

TEST(CMacGameMenu, ProductMenuHasNoPauseOutsideSteam) {
    CStrevantaGame game;
    COskelMenuBar* bar = COskelMenuBar::Get();
    const std::size_t before = bar->GetItemCount();
    game.InitialiseMenuBar();
    ASSERT_EQ(bar->GetItemCount(), before + 2);
    // With an empty bar the first menu appends; the second goes before it.
    const std::size_t options = before == 0 ? 0 : before;
    EXPECT_EQ(bar->GetItemAt(options)->GetSubmenu()->GetItem(16), nullptr);
}
