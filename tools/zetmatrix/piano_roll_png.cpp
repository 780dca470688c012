/*
 * Turns the SVG text of a RollPicture into PNG bytes in memory. librsvg parses the SVG and renders
 * it through a cairo context onto an ARGB image surface the size of the picture. cairo then
 * encodes that surface into a string through the append callback. The size check comes first, so
 * an oversized picture fails before any parsing. Each library object sits in a unique_ptr with one
 * of the deleters below, so every throw releases whatever was made so far.
 */
#include "piano_roll_png.h"

#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "tool_error.h"

namespace zet_tool {
namespace {

constexpr int kMaxSide = 32767;  // the largest image surface cairo makes

struct HandleDeleter {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// cairo's write callback. It appends each chunk of encoded PNG to the std::string passed as the
// closure, so the whole file ends up in memory, and it reports success every time.
cairo_status_t append(void* bytes, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Takes ownership of a GError: copies its text, falls back to a fixed phrase when the error or its
// message is null, and frees it.
std::string message(GError* error) {
  const std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown reason";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

std::string renderPng(const RollPicture& picture, const std::string& target) {
  // A side of zero or less, or one above kMaxSide, is refused before rendering. A 40000 x 600
  // picture, for example, fails with both sides and the limit named in the message.
  if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxSide || picture.height > kMaxSide)
    throw ToolError(target + ": the piano roll is " + std::to_string(picture.width) + " x " +
                    std::to_string(picture.height) + " pixels, a PNG of it at most " + std::to_string(kMaxSide) +
                    " either way (the SVG has no such limit)");
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleDeleter> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(picture.svg.data()), picture.svg.size(), &error));
  if (handle == nullptr) throw ToolError(target + ": the piano roll cannot be rendered: " + message(error));
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height));
  // cairo hands back a surface in an error state rather than null, so the status is what tells
  // failure.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw ToolError(target + ": no image of the piano roll's size could be made (" +
                    cairo_status_to_string(cairo_surface_status(surface.get())) + ")");
  {
    // The context is released at the end of this block, before the surface is encoded. The
    // viewport has the picture's own size, so one SVG unit maps to one pixel.
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, static_cast<double>(picture.width), static_cast<double>(picture.height)};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error))
      throw ToolError(target + ": the piano roll cannot be rendered: " + message(error));
  }
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), append, &png);
  if (status != CAIRO_STATUS_SUCCESS)
    throw ToolError(target + ": the piano roll cannot be encoded as PNG (" + cairo_status_to_string(status) + ")");
  return png;
}

}  // namespace zet_tool

// Fontconfig, which renders the labels, keeps its font cache until the process ends; a build with
// the leak checker would report that cache as lost on every run that draws a PNG.
#if defined(__SANITIZE_ADDRESS__)
#define ZET_TOOL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZET_TOOL_LEAK_CHECKED 1
#endif
#endif
#ifdef ZET_TOOL_LEAK_CHECKED
// The leak checker reads these rules when it starts. The single rule drops leak reports whose
// stack passes through libfontconfig.so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
