// The window menu: its items on the kit's menu strip, and the one rule set
// that decides which of them can be picked. Every change of the engine's
// state that bears on the menu comes through EnableWindowMenuItems, and a
// rebuilt menu is greyed by the same rules.
#pragma once

namespace tsuzuri {

// Restrictions: 0 normal, 1 no saving, 2 no saving or loading, 3 a modal
// screen is open; other values count as 0.
struct WindowMenuSwitches {
    bool quit = true;   // "ゲーム終了"
    bool save = true;   // "セーブ"
    bool load = true;   // "ロード"
    bool menu = true;   // "設定", "終了", "回想終了", "最大化", "標準サイズ"
    bool title = true;  // "タイトルへ戻る"
};

// The switches for the restriction and the engine's state now.
WindowMenuSwitches DecideWindowMenuSwitches(int restriction);
// Decides, greys the items and remembers the restriction for a rebuilt menu.
WindowMenuSwitches EnableWindowMenuItems(int restriction);
// The restriction last given to EnableWindowMenuItems.
int GetWindowMenuRestriction();

// `BuildWindowMenuBar`: the menu emptied and, in window mode with add set,
// filled again; then greyed. In the staff roll (its closing fade too) it
// holds only "タイトルへ戻る".
void BuildWindowMenuBar(int add);

}  // namespace tsuzuri
