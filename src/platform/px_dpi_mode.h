// How the platform scales windows for the display's density: the DPI mode px_init settles on.
#pragma once

enum class px_dpi_mode_t : int {
    none = 1,
    system = 2,
    per_monitor = 3,
    // Per monitor, with the window frame scaled as well as the client area.
    per_monitor_non_client = 4,
    per_monitor_v2 = 5,
};

// The per-monitor modes give each window the scale of its monitor; the others use the system scale.
constexpr bool px_scales_per_monitor(px_dpi_mode_t mode) {
    return mode >= px_dpi_mode_t::per_monitor;
}

// The frame follows the monitor's scale too (per monitor with non-client scaling, or v2).
constexpr bool px_scales_frame_per_monitor(px_dpi_mode_t mode) {
    return mode >= px_dpi_mode_t::per_monitor_non_client;
}

// The name start-up logs.
const char* px_dpi_mode_text(px_dpi_mode_t mode);
