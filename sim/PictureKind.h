#pragma once
// The kinds of picture file the simulated picture host serves.

namespace shopmover::sim {

enum class PictureKind { jpeg, png, gif, empty, htmlError };

}  // namespace shopmover::sim
