#pragma once
// The kinds of picture file the simulated picture host serves.

namespace shopmover::sim {

// jpegAsHtml: a JPEG served as text/html, as some picture hosts do.
enum class PictureKind { jpeg, png, gif, webp, jpegAsHtml, empty, htmlError };

}  // namespace shopmover::sim
