// No include at all: the widget function is declared by hand.
namespace plat::ui {
void ShowPrompt(const char* text);
}

void SaveAndTell() { plat::ui::ShowPrompt("saved"); }
