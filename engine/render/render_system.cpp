/*
 * Ties the frame loop to the display and the GL renderer: input pumps the display's events, and
 * rendering draws a frame, then either waits for it on a tiny surface or presents and swaps. Both
 * pointers can be null, so a headless run or a failed GL start keeps a system that draws nothing.
 * The context is made current before drawing, reading back and teardown, and the renderer is
 * always released before the display.
 */
#include "engine/render/render_system.h"

#include <stb_image_write.h>

#include "engine/core/log.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/screen.h"

namespace engine {

RenderSystem::RenderSystem() { RenderSettings::Reset(); }

RenderSystem::RenderSystem(std::unique_ptr<Display> display) : display_(std::move(display)) {
  RenderSettings::Reset();
  if (display_) {
    std::string error;
    gl_ = GlRenderer::Create(error);
    if (!gl_) log::Error("Render: {}; drawing nothing", error);
    else if (!display_->IsOffscreen()) WarmUp();
    else if (display_->HasTinySurface()) gl_->SetWaitForRaster(true);
  }
}

RenderSystem::~RenderSystem() {
  // GL objects go before their context.
  if (display_) display_->MakeCurrent();
  gl_.reset();
  display_.reset();
}

RenderSystem* RenderSystem::Get() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<RenderSystem>() : nullptr;
}

void RenderSystem::OnInput() {
  if (display_) display_->PumpEvents(Runtime::Get());
}

void RenderSystem::OnRender() {
  if (!gl_) return;
  display_->MakeCurrent();
  gl_->Render(Screen::width, Screen::height, stats_);
  ++stats_.framesRendered;
  if (display_->HasTinySurface()) {
    // Drawn before the next frame is sent: nothing waits for an offscreen frame otherwise, and a
    // software renderer would hold the passes of several in memory.
    gl_->Finish();
  } else {
    gl_->Present(display_->width(), display_->height());
    display_->Swap();
  }
}

// Goes back to the defaults so that nothing set by the leaving scene lingers, then lets active
// environments in the remaining scenes apply theirs again.
void RenderSystem::OnSceneUnloading(Scene& leaving) {
  RenderSettings::Reset();
  for (Scene* s : Runtime::Get().Scenes()) {
    if (s == &leaving) continue;
    for (const auto& root : s->roots())
      for (RenderEnvironment* e : root->GetComponentsInChildren<RenderEnvironment>())
        if (e->IsActiveAndEnabled()) e->Apply();
  }
}

// Only the renderer goes here. With gl_ null, later renders and reads return early, and the
// destructor's reset does nothing.
void RenderSystem::OnShutdown() {
  if (display_) display_->MakeCurrent();
  gl_.reset();
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  if (!gl_ || stats_.framesRendered == 0) return false;
  display_->MakeCurrent();
  return gl_->ReadPixels(rgba, width, height);
}

bool RenderSystem::SaveScreenshot(const std::string& path, std::string& error) const {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) {
    error = gl_ ? "no frame has been drawn yet" : "screenshots need the renderer (this run draws nothing)";
    return false;
  }
  // Blending or a translucent clear colour can leave alpha below 255, which would make the saved
  // image see-through.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

void RenderSystem::WarmUp() {
  if (gl_) gl_->WarmUpNextFrame();
}

void RenderSystem::Finish() const {
  if (!gl_) return;
  display_->MakeCurrent();
  gl_->Finish();
}

bool InstallRender(Runtime& rt, bool headless, const DisplayOptions& options, std::string& error) {
  if (headless) {
    // No display is opened to set the screen size in this case, so it comes straight from the
    // options.
    Screen::width = options.width;
    Screen::height = options.height;
    rt.AddSystem(std::make_unique<RenderSystem>());
    return true;
  }
  std::unique_ptr<Display> display = Display::Open(options, error);
  if (!display) return false;
  auto* rs = rt.AddSystem(std::make_unique<RenderSystem>(std::move(display)));
  if (!rs->HasRenderer()) {
    error = "the OpenGL ES 3 renderer could not start";
    return false;
  }
  return true;
}

}  // namespace engine
