#pragma once
// curl's process-wide set-up. Front ends call initNetworking() first thing,
// before any thread starts; every request also makes sure of it, so a
// forgotten call is harmless. Thread-safe.

namespace shopmover {

void initNetworking();

}  // namespace shopmover
