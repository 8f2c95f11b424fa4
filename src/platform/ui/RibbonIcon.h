#pragma once
// Stand-in pictures for commands that bring none of their own: a coloured
// rounded tile (the colour follows the command name) with the caption's first
// character.
#include <QIcon>
#include <QString>

namespace plat::ui {

QIcon MakeCommandIcon(const QString& name, const QString& caption, int side = 32);

}  // namespace plat::ui
