// Menus as windows: installs the platform's popup hook and menu-bar hooks, so that popups and menu
// bars are windows drawn with controls and the raster renderer.
#pragma once

// Main thread; after px_init.
void install_menu_windows();
