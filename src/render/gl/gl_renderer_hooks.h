// Plugging the OpenGL data of windows into the platform layer's paint hooks.
#pragma once

// Adds the hooks that make and free a window's GL data to those installed (call it after the raster
// renderer's installation). Windows made with the OpenGL flag then get an OpenGL context.
void install_gl_renderer();
