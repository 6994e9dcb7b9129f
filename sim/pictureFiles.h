#pragma once
// The bytes of the simulated picture files: tiny but valid JPEG, PNG and GIF
// images, an empty body, and the HTML page a picture host answers for a
// picture it cannot serve. Pure functions; thread-safe.

#include <string>
#include <string_view>

#include "sim/PictureKind.h"

namespace shopmover::sim {

// The body served for a picture of `kind`. `tag` is appended after the
// image's end marker (viewers ignore it), so every picture has bytes of its own.
std::string pictureBytes(PictureKind kind, std::string_view tag);

// The error page of the picture host (starts with "<html>").
std::string pictureErrorPage();

}  // namespace shopmover::sim
