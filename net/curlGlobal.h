#pragma once
// curl's process-wide set-up. Front ends call initNetworking() first thing,
// before any thread starts; every request also makes sure of it, so a
// forgotten call is harmless. Thread-safe.

#include <string>

namespace shopmover {

void initNetworking();

// A PEM bundle whose certificates every request trusts beside the system's
// own (for tests, and for company networks that inspect TLS); empty for none.
// Certificates are always verified; there is no way to turn that off.
void setExtraCaFile(std::string path);
std::string extraCaFile();

}  // namespace shopmover
