#pragma once
// The style repository of the data module: the named styles every grid uses.

namespace data {

// Puts the data module's styles into the shared grid styles (font 9 points).
void InstallDataModuleStyles();

}  // namespace data
