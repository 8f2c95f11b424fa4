#pragma once
// The three bands of the statistics grids, by a layout row's band key: no key
// the member band fixed at the left (captioned by the window), "收入" the
// income band, any other key one third band under the first such key.
#include <QString>

namespace plat::ui {
class BandBuilder;
}
namespace ui {
struct LayoutRow;
}

namespace reports {

int StatBandOf(plat::ui::BandBuilder& bands, const ui::LayoutRow& row, const QString& keyCaption);

}  // namespace reports
