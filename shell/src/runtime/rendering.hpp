#pragma once
// How the web view draws: with the GPU where the machine has one, on the CPU where its only GL is
// Mesa's software rasteriser.
#include <string>

namespace wv {

// True when no GL but a software one can be had: Mesa is told to render in software
// (LIBGL_ALWAYS_SOFTWARE), or `dri_dir` (the kernel's GPU device folder, /dev/dri) holds no GPU
// device. The web view then draws without accelerated compositing. With a software GL, WebKit's
// compositor keeps every layer's tiles as "textures" in the web process's own memory, which grows
// as views are replaced, and Mesa's rasteriser has crashed the web process on its painting threads;
// drawing on the CPU costs none of that. Where a device exists the GL may still be software (an X
// server without direct rendering); that is left to WebKit, which needs a GL context to find out.
bool only_software_gl(const std::string& dri_dir = "/dev/dri");

}  // namespace wv
